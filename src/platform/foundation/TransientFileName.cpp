#include "platform/foundation/TransientFileName.h"

#include "platform/foundation/NSUUID.h"

#include <algorithm>

namespace {

constexpr std::string_view prefixOf(TransientRoad road) {
    switch (road) {
    case TransientRoad::download:
        return ".download-";
    case TransientRoad::driveMedia:
        return ".drive-media-";
    case TransientRoad::boxDownload:
        return ".box-download-";
    case TransientRoad::box:
        return ".box-";
    case TransientRoad::olderSugarSync:
        return ".sugarsync-download-";
    }
    return ".download-";
}

constexpr TransientRoad everyRoad[] = {TransientRoad::download, TransientRoad::driveMedia,
                                       TransientRoad::boxDownload, TransientRoad::box,
                                       TransientRoad::olderSugarSync};

bool isUpperHexDigit(char character) {
    return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'F');
}

// NSUUID's text: upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12, the version digit 4 and the
// variant digit 8, 9, A or B.
bool isUUIDText(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const bool hyphen = index == 8 || index == 13 || index == 18 || index == 23;
        if (hyphen ? text[index] != '-' : !isUpperHexDigit(text[index])) return false;
    }
    return text[14] == '4' && std::string_view("89AB").find(text[19]) != std::string_view::npos;
}

} // namespace

std::string transientFileName(TransientRoad road) {
    return std::string(prefixOf(road)) + NSUUID().UUIDString();
}

bool isTransientFileName(std::string_view name) {
    return std::any_of(std::begin(everyRoad), std::end(everyRoad), [name](TransientRoad road) {
        const auto prefix = prefixOf(road);
        return name.starts_with(prefix) && isUUIDText(name.substr(prefix.size()));
    });
}

#include "platform/kits/webdav/WebDAVAddressRule.h"

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

// What a regular expression's \w matches (ICU's definition): alphabetic characters, marks, decimal
// digits, connector punctuation and the two zero-width joiners.
bool isWordCharacter(UChar32 code) {
    if (code < 0x80) {
        return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') ||
               code == '_';
    }
    return code == 0x200C || code == 0x200D || u_hasBinaryProperty(code, UCHAR_ALPHABETIC) ||
           (U_GET_GC_MASK(code) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

bool isSeparator(UChar32 code) {
    return code == '.' || code == '/' || code == '|';
}

} // namespace

WebDAVAddressVerdict checkWebDAVAddress(std::string_view text) {
    WebDAVAddressVerdict verdict;
    std::string_view rest;
    if (text.starts_with("http://")) {
        rest = text.substr(7);
    } else if (text.starts_with("https://")) {
        rest = text.substr(8);
    } else {
        return verdict;
    }
    if (rest.size() > 64 * 1024) return verdict;
    bool sawSeparator = false;
    const auto length = static_cast<std::int32_t>(rest.size());
    for (std::int32_t offset = 0; offset < length;) {
        ++verdict.steps;
        UChar32 code = 0;
        U8_NEXT(rest.data(), offset, length, code);
        if (code < 0) return verdict; // not UTF-8
        if (isSeparator(code)) {
            sawSeparator = true;
        } else if (!isWordCharacter(code) && code != '-') {
            return verdict;
        }
    }
    verdict.accepted = sawSeparator;
    return verdict;
}

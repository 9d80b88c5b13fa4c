#include "cloud/sugarsync/SugarSyncServerURL.h"

#include <cctype>
#include <string>

namespace {

bool isURLCharacter(unsigned char character) {
    if (std::isalnum(character)) return true;
    constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=";
    return allowed.find(static_cast<char>(character)) != std::string_view::npos;
}

bool holdsOnlyURLCharacters(std::string_view text) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto character = static_cast<unsigned char>(text[index]);
        if (character == '%') {
            if (index + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[index + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[index + 2])))
                return false;
            index += 2;
        } else if (!isURLCharacter(character)) {
            return false;
        }
    }
    return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t index = 0; index < prefix.size(); ++index) {
        if (std::tolower(static_cast<unsigned char>(text[index])) != prefix[index]) return false;
    }
    return true;
}

} // namespace

std::optional<URL> serverURLFromText(std::string_view text) {
    if (!holdsOnlyURLCharacters(text)) return std::nullopt;
    if (!startsWithIgnoringCase(text, "http://") && !startsWithIgnoringCase(text, "https://"))
        return std::nullopt;
    const URL url = URL::URLWithString(std::string(text));
    if (url.host().empty()) return std::nullopt;
    return url;
}

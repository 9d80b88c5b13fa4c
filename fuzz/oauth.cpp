// Feeds arbitrary bytes to the OAuth readers every kit shares: as a token endpoint's answer (read, and
// shown on the console with its tokens hidden) and as the query of a sign-in callback address. Reading
// ends whatever the bytes; a granted answer has an access token; the console text of an answer is JSON
// again and shows no token member's text.

#include "platform/foundation/JSONReader.h"
#include "platform/kits/OAuthHelper.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// True when some member whose name ends in "token" holds text other than the hidden mark, at any depth.
bool showsAToken(const nlohmann::json& value) {
    if (value.is_array()) {
        for (const auto& element : value)
            if (showsAToken(element)) return true;
        return false;
    }
    if (!value.is_object()) return false;
    for (const auto& [name, member] : value.items()) {
        if (name.ends_with("token") && member.is_string() && member != OAuthHelper::hiddenSecret) return true;
        if (showsAToken(member)) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto answer = OAuthHelper::parseTokenAnswer(text);
    if (answer.kind == OAuthTokenAnswer::Kind::granted && answer.tokens.accessToken.empty()) std::abort();
    if (const auto shown = OAuthHelper::tokenAnswerForConsole(text)) {
        const auto again = readJSON(*shown);
        if (!again || showsAToken(*again)) std::abort();
    }
    (void)OAuthHelper::parseCallback(URL::URLWithString("quorvane://callback?" + text));
    (void)OAuthHelper::parseCallback(URL::URLWithString(text));
    return 0;
}

#include "platform/kits/OAuthHelper.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/JSONReader.h"
#include "platform/net/URLSession.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace {

std::string base64URL(const Data& bytes) {
    std::string text = base64Encode(bytes);
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    text.erase(std::find(text.begin(), text.end(), '='), text.end());
    return text;
}

Result<std::string> randomToken() {
    Data bytes(32);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        return Error{"The random number generator failed"};
    }
    return base64URL(bytes);
}

OAuthTokenAnswer malformedTokenAnswer(std::string why) {
    OAuthTokenAnswer answer;
    answer.kind = OAuthTokenAnswer::Kind::malformed;
    answer.errorDescription = std::move(why);
    return answer;
}

std::optional<std::int64_t> wholeSeconds(const nlohmann::json& value) {
    // JSON reads a number that is not negative as unsigned.
    if (value.is_number_unsigned()) {
        const auto seconds = value.get<std::uint64_t>();
        if (seconds <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(seconds);
        return std::nullopt;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::int64_t seconds = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error == std::errc() && end == text.data() + text.size() && seconds >= 0) return seconds;
    }
    return std::nullopt;
}

void hideTokens(nlohmann::json& value) {
    if (value.is_array()) {
        for (auto& element : value)
            hideTokens(element);
        return;
    }
    if (!value.is_object()) return;
    for (auto& [name, member] : value.items()) {
        if (name.ends_with("token") && member.is_string()) {
            member = std::string(OAuthHelper::hiddenSecret);
        } else {
            hideTokens(member);
        }
    }
}

} // namespace

Result<std::string> OAuthHelper::makeState() {
    return randomToken();
}

Result<std::string> OAuthHelper::makeCodeVerifier() {
    return randomToken();
}

std::string OAuthHelper::codeChallengeForVerifier(std::string_view verifier) {
    Data digest(SHA256_DIGEST_LENGTH);
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    return base64URL(digest);
}

std::string OAuthHelper::authorizationAddress(const std::string& endpoint,
                                              const std::vector<URLQueryItem>& parameters) {
    const char separator = endpoint.find('?') == std::string::npos ? '?' : '&';
    return endpoint + separator + queryFromItems(parameters);
}

std::string OAuthHelper::scopeValue(const std::vector<std::string>& scopes) {
    std::string text;
    for (const auto& scope : scopes)
        text += (text.empty() ? "" : " ") + scope;
    return text;
}

std::string OAuthHelper::addressWithoutQuery(const std::string& address) {
    return address.substr(0, address.find_first_of("?#"));
}

std::optional<OAuthCallback> OAuthHelper::parseCallback(const URL& callbackURL) {
    const std::string address = callbackURL.absoluteString();
    const auto mark = address.find('?');
    if (mark == std::string::npos) return std::nullopt;
    const auto end = address.find('#', mark);
    OAuthCallback callback;
    for (auto& item : queryItemsFromQuery(std::string_view(address).substr(mark + 1, end - mark - 1))) {
        std::optional<std::string>* field = item.name == "code"                ? &callback.code
                                            : item.name == "state"             ? &callback.state
                                            : item.name == "error"             ? &callback.error
                                            : item.name == "error_description" ? &callback.errorDescription
                                                                               : nullptr;
        if (field && !*field) *field = item.value.value_or("");
    }
    return callback;
}

std::string OAuthHelper::formBody(const std::vector<URLQueryItem>& fields) {
    return queryFromItems(fields);
}

OAuthTokenAnswer OAuthHelper::parseTokenAnswer(std::string_view body) {
    const auto read = readJSON(body);
    if (!read) return malformedTokenAnswer("The answer is not JSON");
    const auto& json = *read;
    if (!json.is_object()) return malformedTokenAnswer("The answer is not a JSON object");
    if (const auto error = json.find("error"); error != json.end() && error->is_string()) {
        OAuthTokenAnswer refused;
        refused.kind = OAuthTokenAnswer::Kind::refused;
        refused.error = error->get<std::string>();
        if (const auto text = json.find("error_description"); text != json.end() && text->is_string()) {
            refused.errorDescription = text->get<std::string>();
        }
        return refused;
    }
    OAuthTokenAnswer granted;
    granted.kind = OAuthTokenAnswer::Kind::granted;
    OAuthTokens& tokens = granted.tokens;
    const auto access = json.find("access_token");
    if (access == json.end() || !access->is_string() || access->get_ref<const std::string&>().empty()) {
        return malformedTokenAnswer("access_token is missing or not a text");
    }
    tokens.accessToken = access->get<std::string>();
    const auto optionalText = [&](const char* name, std::optional<std::string>& field) {
        const auto value = json.find(name);
        if (value == json.end() || value->is_null()) return true;
        if (!value->is_string()) return false;
        field = value->get<std::string>();
        return true;
    };
    std::optional<std::string> tokenType;
    for (const auto& [name, field] :
         {std::pair{"token_type", &tokenType}, std::pair{"refresh_token", &tokens.refreshToken},
          std::pair{"scope", &tokens.scope}, std::pair{"id_token", &tokens.idToken}}) {
        if (!optionalText(name, *field)) return malformedTokenAnswer(std::string(name) + " is not a text");
    }
    tokens.tokenType = tokenType.value_or("");
    if (const auto expires = json.find("expires_in"); expires != json.end() && !expires->is_null()) {
        tokens.expiresIn = wholeSeconds(*expires);
        if (!tokens.expiresIn) return malformedTokenAnswer("expires_in is not a whole number of seconds");
    }
    return granted;
}

std::optional<std::string> OAuthHelper::tokenAnswerForConsole(std::string_view body) {
    auto json = readJSON(body);
    if (!json || !json->is_object()) return std::nullopt;
    hideTokens(*json);
    return json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void OAuthHelper::requestTokens(const std::shared_ptr<URLSession>& session, const std::string& tokenEndpoint,
                                const std::vector<URLQueryItem>& form, TokenReplyCompletion completion) {
    URLRequest request(URL::URLWithString(tokenEndpoint));
    request.httpMethod = "POST";
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.httpBody = dataFromString(formBody(form));
    session
        ->dataTaskWithRequest(
            request,
            [completion](const std::optional<Data>& data, const std::optional<HTTPURLResponse>& response,
                         const std::optional<Error>& error) {
                OAuthTokenReply reply{data, response, error, {}};
                if (reply.answered()) {
                    reply.answer = parseTokenAnswer(data ? stringFromData(*data) : "");
                    if (reply.answer.kind == OAuthTokenAnswer::Kind::granted && reply.statusCode() != 200)
                        reply.answer =
                            malformedTokenAnswer("a grant with HTTP " + std::to_string(reply.statusCode()));
                }
                completion(reply);
            })
        ->resume();
}

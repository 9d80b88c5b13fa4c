#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPURLResponse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What an authorization callback address carries (the first item of each name, decoded).
struct OAuthCallback {
    std::optional<std::string> code;
    std::optional<std::string> state;
    std::optional<std::string> error;
    std::optional<std::string> errorDescription;
};

// The tokens a token endpoint grants.
struct OAuthTokens {
    std::string accessToken;
    std::string tokenType; // "" when the answer names none
    std::optional<std::string> refreshToken;
    std::optional<std::int64_t> expiresIn; // seconds
    std::optional<std::string> scope;
    std::optional<std::string> idToken; // OpenID Connect: the signed identity of the user
};

// How a token endpoint answered.
struct OAuthTokenAnswer {
    enum class Kind { granted, refused, malformed };

    Kind kind = Kind::malformed;
    OAuthTokens tokens;           // granted
    std::string error;            // refused: the service's code, such as "invalid_grant"
    std::string errorDescription; // refused: the service's text, or ""; malformed: what was wrong
};

class URLSession;

// How a token request ended: the transfer's own values, and the answer read when one came (granted only
// with status 200; a readable grant with any other status is malformed).
struct OAuthTokenReply {
    std::optional<Data> data;
    std::optional<HTTPURLResponse> response;
    std::optional<Error> error;
    OAuthTokenAnswer answer;

    bool answered() const { return response && !error; }
    int statusCode() const { return response ? response->statusCode() : 0; }
};

// The parts of an OAuth 2 sign-in with the authorization-code grant and PKCE that every kit shares. A kit
// makes a state and a code verifier, opens authorizationAddress(...) in the sign-in sheet with the state and
// codeChallengeForVerifier(verifier), reads the callback with parseCallback and refuses it unless its state
// is the one sent, posts formBody(...) to the token endpoint and reads the answer with parseTokenAnswer.
// Every value that goes into an address or a form is escaped. No function logs; none keeps anything.
class OAuthHelper {
  public:
    // 32 random bytes from OpenSSL as base64url without padding (43 characters); an Error only when the
    // random generator fails.
    static Result<std::string> makeState();
    static Result<std::string> makeCodeVerifier();
    // The S256 challenge: base64url (no padding) of the verifier's SHA-256.
    static std::string codeChallengeForVerifier(std::string_view verifier);
    static constexpr std::string_view codeChallengeMethod = "S256";

    // The endpoint followed by "?" (or "&" when it has a query already) and the parameters, escaped.
    static std::string authorizationAddress(const std::string& endpoint,
                                            const std::vector<URLQueryItem>& parameters);
    // The scopes as one "scope" value: separated by single spaces.
    static std::string scopeValue(const std::vector<std::string>& scopes);
    // A callback or redirect address without its query and fragment.
    static std::string addressWithoutQuery(const std::string& address);
    // The items of the callback address's query; none when the address has no query.
    static std::optional<OAuthCallback> parseCallback(const URL& callbackURL);
    // An application/x-www-form-urlencoded body.
    static std::string formBody(const std::vector<URLQueryItem>& fields);
    // Reads a token endpoint's JSON answer: "error" (a string) means refused; otherwise "access_token" must
    // be a non-empty string and "token_type", "refresh_token", "scope", "id_token" strings and "expires_in" a
    // whole number of seconds (or such a number as text) when present.
    static OAuthTokenAnswer parseTokenAnswer(std::string_view body);

    // The one token request: POSTs the form, escaped, to the token endpoint through the session and reads
    // the answer. The completion runs once, on the session's callback queue.
    using TokenReplyCompletion = std::function<void(const OAuthTokenReply& reply)>;
    static void requestTokens(const std::shared_ptr<URLSession>& session, const std::string& tokenEndpoint,
                              const std::vector<URLQueryItem>& form, TokenReplyCompletion completion);

    // What a console line shows in place of a secret (a code, a token).
    static constexpr std::string_view hiddenSecret = "[hidden]";
    // A token endpoint's answer fit for a console line: the JSON with the text of every member whose name
    // ends in "token" (access_token, refresh_token, id_token) replaced by hiddenSecret, compact; none when
    // the body is not a JSON object.
    static std::optional<std::string> tokenAnswerForConsole(std::string_view body);
};

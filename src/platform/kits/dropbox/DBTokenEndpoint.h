#pragma once

#include "platform/kits/OAuthHelper.h"
#include "platform/kits/dropbox/DBAppConfiguration.h"
#include "platform/kits/dropbox/DBRequestError.h"

#include <functional>
#include <optional>
#include <string>

// The service's OAuth 2 token endpoint ("<api>/oauth2/token") for an application that signs in with PKCE
// and no secret: the authorization-code grant (with the code verifier and the redirect address) and the
// refresh-token grant. A grant the service refuses ("invalid_grant") is an authorization error; no answer
// is a client error. Nothing here stores or logs a token.
//
// Threads: main thread; the completion runs once, on the main queue.
class DBTokenEndpoint {
  public:
    using Completion =
        std::function<void(std::optional<OAuthTokens> tokens, std::optional<DBRequestError> error)>;

    static void exchangeCode(const DBAppConfiguration& configuration, const std::string& code,
                             const std::string& codeVerifier, Completion completion);
    static void renew(const DBAppConfiguration& configuration, const std::string& refreshToken,
                      Completion completion);
};

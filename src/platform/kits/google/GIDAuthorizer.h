#pragma once

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Result.h"
#include "platform/kits/AuthorizedExchange.h"
#include "platform/kits/google/GIDConfiguration.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The access of one signed-in Google account, renewed through TokenRenewal: the access token in memory and
// its expiry, the refresh token that renews it. A token with less than a minute left is renewed before it
// is handed out; a token the service refused (401) is renewed once. A renewed refresh token replaces the
// stored one in the keychain record; a refresh token the service no longer accepts ("invalid_grant") ends
// the sign-in and its record is removed. Tokens never reach a console line or an error text.
//
// Make it with std::make_shared. Every member may be called from any thread; an exchange's steps run at
// once (with a token still good, or no sign-in) or on the shared URLSession's callback queue.
class GIDAuthorizer : public std::enable_shared_from_this<GIDAuthorizer> {
  public:
    using Expiry = std::chrono::steady_clock::time_point;

    // keychainAccount: where the account's record ({"userID", "email", "refreshToken"}) is kept.
    GIDAuthorizer(GIDConfiguration configuration, std::string keychainAccount, std::string userID,
                  std::string email, std::optional<std::string> accessToken, std::optional<Expiry> expiry,
                  std::string refreshToken);

    // The authorised exchange of this account's token with a service at these origins. A request that
    // finds no sign-in fails with the renewal's failure, or none: notSignedIn() is the kit's error for it.
    AuthorizedExchange<Error> exchangeWith(const std::vector<std::string>& origins) const;
    static Error notSignedIn();
    // Forgets the tokens; every later call fails.
    void invalidate();
    bool isValid() const;

    // What the token endpoint granted.
    struct Grant {
        std::string accessToken;
        std::optional<std::string> refreshToken;
        std::optional<Expiry> expiry;
        std::optional<std::string> idToken;
    };
    // The tokens, or the Error (code: the HTTP status of a refusal, else 0) and the service's error code
    // ("invalid_grant") when it refused.
    using GrantCompletion = std::function<void(std::optional<Grant> grant, std::optional<Error> error,
                                               const std::string& refusalCode)>;
    // Posts a grant (form fields) to "<token>/token"; the completion runs on the shared URLSession's
    // callback queue.
    static void postTokenGrant(const GIDConfiguration& configuration, const std::vector<URLQueryItem>& fields,
                               GrantCompletion completion);

    // The keychain record of a signed-in account.
    static std::string accountRecord(const std::string& userID, const std::string& email,
                                     const std::string& refreshToken);

  private:
    using Renewal = TokenRenewal<Error>;

    const std::shared_ptr<Renewal> renewal_;
};

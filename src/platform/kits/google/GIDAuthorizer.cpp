#include "platform/kits/google/GIDAuthorizer.h"

#include "platform/foundation/JSONReader.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/net/URLSession.h"
#include "platform/security/Keychain.h"

#include <nlohmann/json.hpp>

namespace {

Error notSignedInToGoogle() {
    return Error{"Not signed in to Google", 0};
}

std::optional<std::string> storedRefreshToken(const std::string& account) {
    const auto record = Keychain::shared().stringForAccount(account);
    if (!record) return std::nullopt;
    const auto fields = readJSON(*record).value_or(nlohmann::json());
    if (!fields.is_object() || !fields.contains("refreshToken") || !fields["refreshToken"].is_string())
        return std::nullopt;
    return fields["refreshToken"].get<std::string>();
}

} // namespace

GIDAuthorizer::GIDAuthorizer(GIDConfiguration configuration, std::string keychainAccount, std::string userID,
                             std::string email, std::optional<std::string> accessToken,
                             std::optional<Expiry> expiry, std::string refreshToken)
    : renewal_(std::make_shared<Renewal>(
          [configuration](const std::optional<std::string>& refreshToken,
                          std::function<void(Renewal::Outcome)> done) {
              if (!refreshToken) return done(Renewal::Outcome::failed(notSignedInToGoogle()));
              std::vector<URLQueryItem> fields{{"client_id", configuration.clientID}};
              if (!configuration.clientSecret.empty())
                  fields.push_back({"client_secret", configuration.clientSecret});
              fields.push_back({"grant_type", "refresh_token"});
              fields.push_back({"refresh_token", *refreshToken});
              postTokenGrant(configuration, fields,
                             [done](std::optional<Grant> grant, std::optional<Error> error,
                                    const std::string& refusalCode) {
                                 if (grant)
                                     return done(Renewal::Outcome::granted(
                                         {grant->accessToken, grant->refreshToken, grant->expiry}));
                                 if (refusalCode == "invalid_grant")
                                     return done(
                                         Renewal::Outcome::refused(error.value_or(notSignedInToGoogle())));
                                 done(Renewal::Outcome::failed(error));
                             });
          },
          [keychainAccount, userID, email](const Renewal::Grant& grant) {
              if (grant.refreshToken && storedRefreshToken(keychainAccount) != grant.refreshToken)
                  (void)Keychain::shared().setString(accountRecord(userID, email, *grant.refreshToken),
                                                     keychainAccount);
          },
          // The sign-in is over: forget it, so the next browser asks for a new one.
          [keychainAccount](const std::optional<std::string>& refusedRefreshToken) {
              if (storedRefreshToken(keychainAccount) == refusedRefreshToken)
                  (void)Keychain::shared().removeAccount(keychainAccount);
          })) {
    renewal_->signIn(std::move(accessToken), std::move(refreshToken), expiry);
}

std::string GIDAuthorizer::accountRecord(const std::string& userID, const std::string& email,
                                         const std::string& refreshToken) {
    return nlohmann::json{{"userID", userID}, {"email", email}, {"refreshToken", refreshToken}}.dump();
}

AuthorizedExchange<Error> GIDAuthorizer::exchangeWith(const std::vector<std::string>& origins) const {
    return AuthorizedExchange<Error>(renewal_, origins);
}

Error GIDAuthorizer::notSignedIn() {
    return notSignedInToGoogle();
}

void GIDAuthorizer::invalidate() {
    renewal_->signOut();
}

bool GIDAuthorizer::isValid() const {
    return renewal_->isSignedIn();
}

void GIDAuthorizer::postTokenGrant(const GIDConfiguration& configuration,
                                   const std::vector<URLQueryItem>& fields, GrantCompletion completion) {
    OAuthHelper::requestTokens(
        URLSession::sharedSession(), configuration.tokenBaseURL + "/token", fields,
        [completion](const OAuthTokenReply& reply) {
            if (!reply.answered())
                return completion(std::nullopt,
                                  Error{reply.error ? reply.error->localizedDescription
                                                    : "The Google sign-in service did not answer",
                                        0},
                                  "");
            const auto& answer = reply.answer;
            const int status = reply.statusCode();
            if (answer.kind == OAuthTokenAnswer::Kind::refused)
                return completion(
                    std::nullopt,
                    Error{answer.errorDescription.empty() ? answer.error : answer.errorDescription, status},
                    answer.error);
            if (answer.kind != OAuthTokenAnswer::Kind::granted)
                return completion(std::nullopt,
                                  Error{"The Google sign-in service's answer cannot be read (HTTP " +
                                            std::to_string(status) + ")",
                                        status},
                                  "");
            Grant grant{answer.tokens.accessToken, answer.tokens.refreshToken, std::nullopt,
                        answer.tokens.idToken};
            if (answer.tokens.expiresIn)
                grant.expiry =
                    std::chrono::steady_clock::now() + std::chrono::seconds(*answer.tokens.expiresIn);
            completion(std::move(grant), std::nullopt, "");
        });
}

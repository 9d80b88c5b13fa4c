#include "platform/kits/google/GIDAuthorizer.h"

#include "platform/net/URLSession.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/security/Keychain.h"

#include <nlohmann/json.hpp>

namespace {

Error notSignedIn() {
    return Error{"Not signed in to Google", 0};
}

std::optional<std::string> storedRefreshToken(const std::string& account) {
    const auto record = Keychain::shared().stringForAccount(account);
    if (!record) return std::nullopt;
    const auto fields = nlohmann::json::parse(*record, nullptr, false);
    if (!fields.is_object() || !fields.contains("refreshToken") || !fields["refreshToken"].is_string())
        return std::nullopt;
    return fields["refreshToken"].get<std::string>();
}

} // namespace

GIDAuthorizer::GIDAuthorizer(GIDConfiguration configuration, std::string keychainAccount, std::string userID,
                             std::string email, std::optional<std::string> accessToken,
                             std::optional<Expiry> expiry, std::string refreshToken)
    : configuration_(std::move(configuration)), keychainAccount_(std::move(keychainAccount)),
      userID_(std::move(userID)), email_(std::move(email)), accessToken_(std::move(accessToken)),
      expiry_(expiry), refreshToken_(std::move(refreshToken)) {}

std::string GIDAuthorizer::accountRecord(const std::string& userID, const std::string& email,
                                         const std::string& refreshToken) {
    return nlohmann::json{{"userID", userID}, {"email", email}, {"refreshToken", refreshToken}}.dump();
}

void GIDAuthorizer::authorize(TokenCompletion completion) {
    std::optional<std::string> token;
    {
        std::lock_guard lock(mutex_);
        if (!refreshToken_) return completion(std::nullopt, notSignedIn());
        const bool fresh = !expiry_ || *expiry_ - std::chrono::steady_clock::now() > renewalMargin;
        if (accessToken_ && fresh) token = accessToken_;
    }
    if (token) return completion(token, std::nullopt);
    renew(std::nullopt, std::move(completion));
}

void GIDAuthorizer::renewAfterRefusal(const std::string& refusedToken, TokenCompletion completion) {
    renew(refusedToken, std::move(completion));
}

void GIDAuthorizer::invalidate() {
    std::lock_guard lock(mutex_);
    accessToken_.reset();
    refreshToken_.reset();
}

bool GIDAuthorizer::isValid() const {
    std::lock_guard lock(mutex_);
    return refreshToken_.has_value();
}

void GIDAuthorizer::renew(const std::optional<std::string>& refusedToken, TokenCompletion completion) {
    std::string refreshToken;
    {
        std::lock_guard lock(mutex_);
        if (!refreshToken_) return completion(std::nullopt, notSignedIn());
        // Renewed meanwhile by another caller: that token serves.
        if (refusedToken && accessToken_ && accessToken_ != refusedToken) {
            const auto token = accessToken_;
            return completion(token, std::nullopt);
        }
        waiters_.push_back(std::move(completion));
        if (waiters_.size() > 1) return;
        refreshToken = *refreshToken_;
    }
    std::vector<URLQueryItem> fields{{"client_id", configuration_.clientID}};
    if (!configuration_.clientSecret.empty()) fields.push_back({"client_secret", configuration_.clientSecret});
    fields.push_back({"grant_type", "refresh_token"});
    fields.push_back({"refresh_token", refreshToken});
    postTokenGrant(configuration_, fields,
                   [self = shared_from_this(), refreshToken](std::optional<Grant> grant,
                                                             std::optional<Error> error,
                                                             const std::string& refusalCode) {
                       self->finishRenewal(refreshToken, grant, error, refusalCode);
                   });
}

void GIDAuthorizer::finishRenewal(const std::string& sentRefreshToken, const std::optional<Grant>& grant,
                                  const std::optional<Error>& error, const std::string& refusalCode) {
    std::vector<TokenCompletion> waiters;
    std::optional<std::string> granted;
    std::optional<Error> failure = error;
    {
        std::lock_guard lock(mutex_);
        waiters.swap(waiters_);
        if (!refreshToken_) {
            failure = notSignedIn();
        } else if (grant) {
            accessToken_ = grant->accessToken;
            expiry_ = grant->expiry;
            granted = grant->accessToken;
            if (grant->refreshToken && grant->refreshToken != refreshToken_) {
                refreshToken_ = grant->refreshToken;
                (void)Keychain::shared().setString(accountRecord(userID_, email_, *refreshToken_),
                                                   keychainAccount_);
            }
        } else if (refusalCode == "invalid_grant" && refreshToken_ == sentRefreshToken) {
            // The sign-in is over: forget it, so the next browser asks for a new one.
            accessToken_.reset();
            refreshToken_.reset();
            if (storedRefreshToken(keychainAccount_) == sentRefreshToken)
                (void)Keychain::shared().removeAccount(keychainAccount_);
        }
    }
    for (const auto& waiter : waiters)
        waiter(granted, granted ? std::nullopt : failure);
}

void GIDAuthorizer::postTokenGrant(const GIDConfiguration& configuration, const std::vector<URLQueryItem>& fields,
                                   GrantCompletion completion) {
    URLRequest request(URL::URLWithString(configuration.tokenBaseURL + "/token"));
    request.httpMethod = "POST";
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.httpBody = dataFromString(OAuthHelper::formBody(fields));
    URLSession::sharedSession()
        ->dataTaskWithRequest(
            request,
            [completion](const std::optional<Data>& data, const std::optional<HTTPURLResponse>& response,
                         const std::optional<Error>& error) {
                if (error || !response)
                    return completion(std::nullopt,
                                      Error{error ? error->localizedDescription
                                                  : "The Google sign-in service did not answer",
                                            0},
                                      "");
                const auto answer = OAuthHelper::parseTokenAnswer(data ? stringFromData(*data) : "");
                const int status = response->statusCode();
                if (answer.kind == OAuthTokenAnswer::Kind::refused)
                    return completion(std::nullopt,
                                      Error{answer.errorDescription.empty() ? answer.error
                                                                            : answer.errorDescription,
                                            status},
                                      answer.error);
                if (answer.kind != OAuthTokenAnswer::Kind::granted || status != 200)
                    return completion(std::nullopt,
                                      Error{"The Google sign-in service's answer cannot be read (HTTP " +
                                                std::to_string(status) + ")",
                                            status},
                                      "");
                Grant grant{answer.tokens.accessToken, answer.tokens.refreshToken, std::nullopt,
                            answer.tokens.idToken};
                if (answer.tokens.expiresIn)
                    grant.expiry = std::chrono::steady_clock::now() + std::chrono::seconds(*answer.tokens.expiresIn);
                completion(std::move(grant), std::nullopt, "");
            })
        ->resume();
}

#include "platform/kits/dropbox/DBTokenEndpoint.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/Shared.h"
#include "platform/net/URLSession.h"

namespace {

void postGrant(const DBAppConfiguration& configuration, const std::vector<URLQueryItem>& fields,
               DBTokenEndpoint::Completion completion) {
    static const Shared<std::shared_ptr<URLSession>> session(URLSession::sessionWithConfiguration(
        URLSessionConfiguration::defaultSessionConfiguration(), {}, &NSOperationQueue::mainQueue()));
    OAuthHelper::requestTokens(
        *session, configuration.apiBaseURL + "/oauth2/token", fields,
        [completion](const OAuthTokenReply& reply) {
            if (!reply.answered())
                return completion(std::nullopt,
                                  DBRequestError::fromTransfer(reply.error.value_or(Error{"No answer"})));
            const auto& answer = reply.answer;
            if (answer.kind == OAuthTokenAnswer::Kind::granted)
                return completion(answer.tokens, std::nullopt);
            if (answer.kind == OAuthTokenAnswer::Kind::refused)
                return completion(
                    std::nullopt,
                    DBRequestError{DBRequestError::Kind::authorization, reply.statusCode(),
                                   answer.errorDescription.empty() ? answer.error : answer.errorDescription,
                                   std::nullopt});
            completion(std::nullopt, DBRequestError::malformedAnswer(
                                         "token answer (HTTP " + std::to_string(reply.statusCode()) + ")"));
        });
}

} // namespace

void DBTokenEndpoint::exchangeCode(const DBAppConfiguration& configuration, const std::string& code,
                                   const std::string& codeVerifier, Completion completion) {
    postGrant(configuration,
              {{"grant_type", "authorization_code"},
               {"code", code},
               {"client_id", configuration.appKey},
               {"code_verifier", codeVerifier},
               {"redirect_uri", configuration.redirectAddress()}},
              std::move(completion));
}

void DBTokenEndpoint::renew(const DBAppConfiguration& configuration, const std::string& refreshToken,
                            Completion completion) {
    postGrant(configuration,
              {{"grant_type", "refresh_token"},
               {"refresh_token", refreshToken},
               {"client_id", configuration.appKey}},
              std::move(completion));
}

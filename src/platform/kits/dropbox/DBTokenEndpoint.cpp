#include "platform/kits/dropbox/DBTokenEndpoint.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/net/URLSession.h"

namespace {

void postGrant(const DBAppConfiguration& configuration, const std::vector<URLQueryItem>& fields,
               DBTokenEndpoint::Completion completion) {
    URLRequest request(URL::URLWithString(configuration.apiBaseURL + "/oauth2/token"));
    request.httpMethod = "POST";
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.httpBody = dataFromString(OAuthHelper::formBody(fields));
    static const auto session = URLSession::sessionWithConfiguration(
        URLSessionConfiguration::defaultSessionConfiguration(), {}, &NSOperationQueue::mainQueue());
    session
        ->dataTaskWithRequest(
            request,
            [completion](const std::optional<Data>& data, const std::optional<HTTPURLResponse>& response,
                         const std::optional<Error>& error) {
                if (error || !response)
                    return completion(std::nullopt,
                                      DBRequestError::fromTransfer(error.value_or(Error{"No answer"})));
                const std::string body = data ? stringFromData(*data) : "";
                const auto answer = OAuthHelper::parseTokenAnswer(body);
                if (answer.kind == OAuthTokenAnswer::Kind::granted && response->statusCode() == 200)
                    return completion(answer.tokens, std::nullopt);
                if (answer.kind == OAuthTokenAnswer::Kind::refused)
                    return completion(std::nullopt, DBRequestError{DBRequestError::Kind::authorization,
                                                                   response->statusCode(),
                                                                   answer.errorDescription.empty()
                                                                       ? answer.error
                                                                       : answer.errorDescription,
                                                                   std::nullopt});
                completion(std::nullopt,
                           DBRequestError::malformedAnswer("token answer (HTTP " +
                                                           std::to_string(response->statusCode()) + ")"));
            })
        ->resume();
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

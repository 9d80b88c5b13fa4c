#include "cloud/sugarsync/SugarSyncClient.h"

#include "cloud/sugarsync/SSC9Log.h"
#include "cloud/sugarsync/SSErrorUtil.h"
#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SSXMLQueryData.h"
#include "cloud/sugarsync/SugarSyncFieldReading.h"
#include "cloud/sugarsync/SugarSyncServerURL.h"
#include "cloud/sugarsync/SugarSyncTimestamp.h"
#include "cloud/sugarsync/SugarSyncXMLTemplate.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"
#include "platform/kits/ListingLimit.h"
#include "platform/kits/ReplacingUpload.h"
#include "platform/net/GivenUpRemoval.h"
#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/URLError.h"
#include "platform/security/Keychain.h"
#include "shared/ServiceConfiguration.h"

#include <mutex>
#include <unistd.h>
#include <utility>

namespace {

constexpr char clientDomain[] = "SugarSyncClientDomain";
constexpr char refreshTokenAccount[] = "sugarSyncRefreshToken";
constexpr char xmlContentType[] = "application/xml; charset=UTF-8";
constexpr char accessTokenKey[] = "accessToken";

std::mutex sharedInstanceLock;
std::shared_ptr<SugarSyncClient>& sharedClient() {
    static Shared<std::shared_ptr<SugarSyncClient>> client;
    return *client;
}

SugarSyncError serviceError(std::int64_t code, const std::string& description) {
    return SSErrorUtil::errorWithDomain(clientDomain, code, description,
                                        SugarSyncClient::errorMessageForCode(code));
}

SugarSyncError operationFailed(std::int64_t code, const std::string& resourceKey) {
    return serviceError(code, "the " + resourceKey + " operation failed");
}

// 699 for an answer without the element an operation needs: "get user failed", "create accessToken failed".
// What a login window shows for a failed sign-in.
std::string loginFailureText(const SugarSyncError& error) {
    if (error.code == 401) return "The user name and password are incorrect.";
    return "Login Failed. (error " + std::to_string(error.code) + ")";
}

SugarSyncError missingElement(const std::string& verb, const std::string& resourceKey) {
    auto error = serviceError(SugarSyncClient::missingDataCode, verb + " " + resourceKey + " failed");
    SugarSyncClient::logError(error);
    return error;
}

// The nodes the expression selects in the answer; none when it selects nothing or the answer does not parse.
std::optional<SugarSyncClient::Nodes> requiredNodes(const std::optional<Data>& bytes,
                                                    const std::string& xpath) {
    if (!bytes) return std::nullopt;
    auto nodes = SSXMLQueryData(*bytes, xpath);
    if (!nodes || nodes->empty()) return std::nullopt;
    return nodes;
}

template <class Item>
std::vector<std::shared_ptr<Item>> itemsFromAnswer(const Data& bytes, const std::string& xpath) {
    std::vector<std::shared_ptr<Item>> items;
    const auto nodes = SSXMLQueryData(bytes, xpath);
    if (!nodes) return items;
    items.reserve(nodes->size());
    for (const auto& node : *nodes)
        items.push_back(Item::initFromXMLContent(node));
    return items;
}

// The URL itself when its last path component is already that one, else with it appended: a file's URL and
// its data URL both reach the bytes.
URL endingIn(const URL& url, const std::string& component) {
    return url.lastPathComponent() == component ? url : url.URLByAppendingPathComponent(component);
}

std::optional<URL> locationOf(const SSHttpFetcher& fetcher) {
    if (!fetcher.response()) return std::nullopt;
    const auto location = fetcher.response()->valueForHTTPHeaderField("Location");
    return location ? serverURLFromText(*location) : std::nullopt;
}

} // namespace

struct SugarSyncClient::Exchange {
    Method method;
    URL url;
    std::optional<Data> body;
    std::vector<std::pair<std::string, std::string>> userHeaders;
    std::string resourceKey;
    Renewal renewal;
    // A streamed transfer: the file sent (put) or written (get), and the caller's handle on it.
    std::string filePath;
    std::shared_ptr<SugarSyncTransfer> transfer;
    // A listing's count against the listing cap, which holds its answer to the bytes left.
    std::shared_ptr<ListingCount> listing = nullptr;
    // A download's size as its listing declared it.
    std::optional<std::uint64_t> declaredBytes = std::nullopt;
    // An upload into an entry it made: what removes the entry when the process ends before the upload.
    std::shared_ptr<GivenUpRemoval> givenUpRemoval = nullptr;
};

// -- creation --

SugarSyncClient::SugarSyncClient(std::string applicationId, std::string accessKey,
                                 std::string privateAccessKey, std::string userAgent)
    : applicationId_(std::move(applicationId)), accessKey_(std::move(accessKey)),
      privateAccessKey_(std::move(privateAccessKey)), applicationUserAgent_(std::move(userAgent)),
      serviceAddress_(URL::URLWithString(serviceSetting(ServiceSetting::sugarSyncAPIBaseURL))),
      dateSource_([] { return std::chrono::system_clock::now(); }),
      // Only a request of the client starts a renewal, and the request keeps the client alive.
      renewal_(std::make_shared<AccessRenewal>(
          [this](const std::optional<std::string>&, std::function<void(AccessRenewal::Outcome)> done) {
              startTokenRequest(std::move(done));
          },
          AccessRenewal::Store(), [this](const std::optional<std::string>&) { forgetSignIn(); })),
      exchange_(renewal_, {serviceAddress_.absoluteString()}, "") {
    // Fresh: no one is signed in, so nothing is refreshed before a sign-in.
    renewal_->signOut();
}

std::shared_ptr<SugarSyncClient> SugarSyncClient::initWithApplicationId(const std::string& applicationId,
                                                                        const std::string& accessKey,
                                                                        const std::string& privateAccessKey,
                                                                        const std::string& userAgent) {
    return std::shared_ptr<SugarSyncClient>(
        new SugarSyncClient(applicationId, accessKey, privateAccessKey, userAgent));
}

std::shared_ptr<SugarSyncClient> SugarSyncClient::createWithApplicationId(const std::string& applicationId,
                                                                          const std::string& accessKey,
                                                                          const std::string& privateAccessKey,
                                                                          const std::string& userAgent) {
    std::lock_guard lock(sharedInstanceLock);
    sharedClient() = initWithApplicationId(applicationId, accessKey, privateAccessKey, userAgent);
    return sharedClient();
}

std::shared_ptr<SugarSyncClient> SugarSyncClient::sharedInstance() {
    std::lock_guard lock(sharedInstanceLock);
    return sharedClient();
}

// -- sign-in and state --

void SugarSyncClient::loginWithUserName(const std::string& userName, const std::string& password,
                                        LoginHandler completionHandler) {
    ASSERT_MAIN_THREAD();
    const auto window = loginWindow_.lock();
    signIn(userName, password, std::move(completionHandler), window && window->isStartingSignIn());
}

void SugarSyncClient::signIn(const std::string& userName, const std::string& password,
                             LoginHandler completionHandler, bool startedByLoginWindow) {
    const std::string body = SugarSyncXMLTemplate::login()->fill(
        {userName, password, applicationId_, accessKey_, privateAccessKey_});
    // A client that never held a refresh token has no access token to refresh; the sign-in needs none.
    const RefreshStep refreshStep = refreshToken_ ? RefreshStep::first : RefreshStep::skipped;
    auto self = shared_from_this();
    create(body, serviceAddress_.URLByAppendingPathComponent("app-authorization"), "refresh token",
           refreshStep, Renewal::never,
           [self, userName, password, refreshStep, completionHandler,
            startedByLoginWindow](auto, std::optional<URL> location, std::optional<SugarSyncError> error) {
               // The refresh before it found the sign-in revoked: sign in anew with the user name and
               // password.
               if (error && refreshStep == RefreshStep::first && !self->refreshToken_)
                   return self->signIn(userName, password, completionHandler, startedByLoginWindow);
               if (error) {
                   if (auto window = self->loginWindow_.lock()) {
                       window->showLoginError(loginFailureText(*error));
                       // The screen's own sign-in waits for another try or a cancel; any other caller
                       // still hears of the failure.
                       if (startedByLoginWindow) return;
                   }
                   return completionHandler(loginFailed, error);
               }
               self->refreshToken_ = location;
               self->signInSaved_ = self->persistRefreshToken();
               self->renewal_->signIn(self->accessToken_ ? std::optional(self->accessToken_->absoluteString())
                                                         : std::nullopt,
                                      location->absoluteString());
               completionHandler(loginSucceeded, std::nullopt);
           });
}

void SugarSyncClient::signOut() {
    ASSERT_MAIN_THREAD();
    renewal_->signOut();
    forgetSignIn();
}

void SugarSyncClient::forgetSignIn() {
    refreshToken_.reset();
    accessToken_.reset();
    userResource_.reset();
    accessTokenExpiry_ = 0;
    ignoreTokenExpiry_ = false;
    sugarSyncUser_.reset();
    (void)Keychain::shared().removeAccount(refreshTokenAccount);
}

void SugarSyncClient::displayLoginDialogWithCompletionHandler(LoginHandler completionHandler) {
    auto window = loginWindow_.lock();
    if (!window) return;
    window->setClient(weak_from_this());
    window->setCompletionHandler(std::move(completionHandler));
    loginWindow_.reset();
}

bool SugarSyncClient::isLoggedIn() {
    if (refreshToken_) return true;
    // Loading the stored refresh token signs the renewal in, which clears refreshingToken.
    getPersistentRefreshToken();
    return refreshToken_.has_value();
}

void SugarSyncClient::getUserWithCompletionHandler(ModelHandler<SugarSyncUser> completionHandler) {
    ASSERT_MAIN_THREAD();
    if (sugarSyncUser_) return completionHandler(sugarSyncUser_, std::nullopt);
    // Clears refreshingToken: a fresh client leaves its fresh state, and the user waits for a token request
    // that is out instead of going without its answer.
    if (!renewal_->isSignedIn())
        renewal_->signIn(accessToken_ ? std::optional(accessToken_->absoluteString()) : std::nullopt,
                         refreshToken_ ? std::optional(refreshToken_->absoluteString()) : std::nullopt);
    auto self = shared_from_this();
    const auto refreshed = [self, completionHandler](std::optional<SugarSyncError> error) {
        if (error) return completionHandler(nullptr, error);
        if (!self->userResource_) return completionHandler(nullptr, missingElement("get", "user"));
        self->getResourceRequiredXMLResponse(
            *self->userResource_, "user", "/user",
            [self, completionHandler](auto, std::optional<Nodes> nodes, std::optional<SugarSyncError> error) {
                if (!error) self->sugarSyncUser_ = SugarSyncUser::initFromXMLContent(nodes->front());
                completionHandler(error ? nullptr : self->sugarSyncUser_, error);
            });
    };
    if (renewal_->isRenewing()) return renewAccessToken(std::nullopt, refreshed);
    refreshAccessToken(refreshed);
}

// -- tokens --

bool SugarSyncClient::isAccessTokenExpired() const {
    if (refreshingToken()) return false;
    if (ignoreTokenExpiry_) return true;
    return isExpiredByTheClock();
}

bool SugarSyncClient::isExpiredByTheClock() const {
    return accessTokenExpiry_ < timeIntervalSince1970(dateSource_()) - 60;
}

void SugarSyncClient::refreshAccessToken(ErrorHandler handler) {
    ASSERT_MAIN_THREAD();
    if (!isAccessTokenExpired()) return handler(std::nullopt);
    renewAccessToken(std::nullopt, std::move(handler));
}

void SugarSyncClient::renewAccessToken(const std::optional<URL>& refusedToken, ErrorHandler handler) {
    if (!refreshToken_) {
        auto error = operationFailed(401, accessTokenKey);
        logError(error);
        return handler(error);
    }
    renewal_->renew(
        refusedToken ? std::optional(refusedToken->absoluteString()) : std::nullopt,
        [handler](const std::optional<std::string>& token, const std::optional<SugarSyncError>& error) {
            if (token) return handler(std::nullopt);
            handler(error.value_or(operationFailed(401, accessTokenKey)));
        });
}

void SugarSyncClient::startTokenRequest(std::function<void(AccessRenewal::Outcome)> done) {
    if (!refreshToken_) {
        auto error = operationFailed(401, accessTokenKey);
        logError(error);
        return done(AccessRenewal::Outcome::failed(error));
    }
    const std::string body = SugarSyncXMLTemplate::accessToken()->fill(
        {accessKey_, privateAccessKey_, refreshToken_->absoluteString()});
    auto self = shared_from_this();
    createWithXMLResponse(body, serviceAddress_.URLByAppendingPathComponent("authorization"), accessTokenKey,
                          "/authorization", Renewal::never,
                          [self, done](std::optional<URL> location, std::optional<Nodes> nodes,
                                       std::optional<SugarSyncError> error) {
                              self->tokenRequestEnded(location, nodes, error, done);
                          });
}

void SugarSyncClient::tokenRequestEnded(const std::optional<URL>& location, const std::optional<Nodes>& nodes,
                                        const std::optional<SugarSyncError>& error,
                                        const std::function<void(AccessRenewal::Outcome)>& done) {
    if (error) {
        // The service no longer takes the refresh token: the sign-in is over.
        if (error->domain == clientDomain && error->code == 401)
            return done(AccessRenewal::Outcome::refused(*error));
        return done(AccessRenewal::Outcome::failed(error));
    }
    accessToken_ = location;
    const auto answer = SSXMLLibUtil::dictionaryFromNodeArray(nodes->front());
    if (!ignoreTokenExpiry_) setTokenExpirationWithDateTimeString(answer.text("expiration"));
    if (!userResource_) userResource_ = urlField(answer, "user");
    done(AccessRenewal::Outcome::granted({location->absoluteString(), std::nullopt, std::nullopt}));
}

void SugarSyncClient::setTokenExpirationWithDateTimeString(const std::optional<std::string>& text) {
    const auto expiry = text ? dateFromSugarSyncTimestamp(*text) : std::nullopt;
    if (expiry) {
        accessTokenExpiry_ = timeIntervalSince1970(*expiry);
        // The token request has ended here, so the rule is the clock's (or the untrusted expiry's).
        if (!ignoreTokenExpiry_ && !isExpiredByTheClock()) return;
        SSC9Log::format(
            "Cannot trust the token expiry %@ was not valid in the future.  Ignoring token expiry "
            "for this session",
            text);
    } else {
        SSC9Log::format(
            "Cannot trust the token expiry %@ could not be parsed.  Ignoring token expiry for this session",
            text);
    }
    ignoreTokenExpiry_ = true;
}

void SugarSyncClient::getPersistentRefreshToken() {
    const auto stored = Keychain::shared().stringForAccount(refreshTokenAccount);
    if (!stored) return;
    if (auto url = serverURLFromText(*stored)) {
        refreshToken_ = std::move(url);
        renewal_->signIn(accessToken_ ? std::optional(accessToken_->absoluteString()) : std::nullopt,
                         refreshToken_->absoluteString());
    }
}

bool SugarSyncClient::persistRefreshToken() {
    return !refreshToken_ ||
           Keychain::shared().setString(refreshToken_->absoluteString(), refreshTokenAccount);
}

// -- the request pipeline --

void SugarSyncClient::run(std::shared_ptr<const Exchange> exchange, RefreshStep refreshStep,
                          ExchangeEnded ended) {
    ASSERT_MAIN_THREAD();
    if (refreshStep == RefreshStep::skipped) return send(std::move(exchange), std::move(ended));
    auto self = shared_from_this();
    refreshAccessToken([self, exchange, ended](std::optional<SugarSyncError> error) {
        if (error) return ended(nullptr, error);
        self->send(exchange, ended);
    });
}

void SugarSyncClient::send(std::shared_ptr<const Exchange> exchange, ExchangeEnded ended) {
    auto self = shared_from_this();
    auto sendings = std::make_shared<int>(0);
    exchange_.sendWithToken(
        accessToken_ ? std::optional(accessToken_->absoluteString()) : std::nullopt, exchange->url,
        [self, exchange, ended, sendings](const std::optional<std::string>& authorization,
                                          const AuthorizedExchange<SugarSyncError>::Refused& refused) {
            self->transfer(exchange, authorization, ++*sendings > 1, refused, ended);
        },
        [ended](const std::optional<SugarSyncError>& error) {
            ended(nullptr, error.value_or(operationFailed(401, accessTokenKey)));
        },
        // Requests for the tokens themselves are never repeated.
        exchange->renewal == Renewal::afterRejectedToken ? AuthorizedRefusal::renewOnce
                                                         : AuthorizedRefusal::isTheAnswer);
}

void SugarSyncClient::transfer(const std::shared_ptr<const Exchange>& exchange,
                               const std::optional<std::string>& authorization, bool isRepeat,
                               const AuthorizedExchange<SugarSyncError>::Refused& refused,
                               const ExchangeEnded& ended) {
    if (exchange->transfer && exchange->transfer->isCancelled())
        return ended(nullptr, SSErrorUtil::errorWithTransportError(
                                  urlError(URLErrorCode::cancelled, "The transfer was cancelled")));
    auto request = exchange->method == Method::get ? fetcher(exchange->url) : fetcherForPost(exchange->url);
    if (authorization) request->setHeaderValue(*authorization, "Authorization");
    if (exchange->listing) request->setMaximumAnswerBytes(exchange->listing->answerBytesLeft());
    if (exchange->transfer) exchange->transfer->setFetcher(request);
    if (exchange->givenUpRemoval) {
        exchange->givenUpRemoval->setHeaderValue(applicationUserAgent_, "User-Agent");
        if (authorization) exchange->givenUpRemoval->setHeaderValue(*authorization, "Authorization");
        request->setGivenUpRemoval(exchange->givenUpRemoval);
    }
    for (const auto& [name, value] : exchange->userHeaders)
        request->setHeaderValue(value, name);
    auto exchangeEnded = [request, exchange, refused, ended] {
        if (!request->error() && request->response() && refused(*request->response())) return;
        ended(request, exchange->method == Method::post
                           ? parseErrorForCreateResource(*request, exchange->resourceKey)
                           : parseError(*request, exchange->resourceKey));
    };
    // A repeat after a refused token writes its download afresh.
    if (exchange->method == Method::get && !exchange->filePath.empty() && isRepeat)
        ::unlink(exchange->filePath.c_str());
    switch (exchange->method) {
    case Method::get:
        if (!exchange->filePath.empty()) {
            request->getToFile(exchange->filePath, std::move(exchangeEnded), exchange->declaredBytes);
            break;
        }
        request->get(std::move(exchangeEnded));
        break;
    case Method::post:
        request->postBinary(exchange->body.value_or(Data()), std::move(exchangeEnded));
        break;
    case Method::put:
        if (!exchange->filePath.empty()) {
            request->putFile(exchange->filePath, std::move(exchangeEnded));
            break;
        }
        request->putBinary(exchange->body.value_or(Data()), std::move(exchangeEnded));
        break;
    case Method::httpDelete:
        request->httpDelete(std::move(exchangeEnded));
        break;
    }
}

void SugarSyncClient::request(Method method, const URL& url, std::optional<Data> body,
                              const std::string& resourceKey, ExchangeEnded ended) {
    run(std::make_shared<const Exchange>(Exchange{
            method, url, std::move(body), {}, resourceKey, Renewal::afterRejectedToken, "", nullptr}),
        RefreshStep::first, std::move(ended));
}

void SugarSyncClient::create(const std::string& xml, const URL& atLocation, const std::string& resourceKey,
                             RefreshStep refreshStep, Renewal renewal, FetcherURLHandler handler) {
    auto exchange = std::make_shared<const Exchange>(
        Exchange{Method::post, atLocation, dataFromString(xml), {}, resourceKey, renewal, "", nullptr});
    run(std::move(exchange), refreshStep,
        [handler](std::shared_ptr<SSHttpFetcher> fetcher, std::optional<SugarSyncError> error) {
            if (error) return handler(fetcher, std::nullopt, error);
            handler(fetcher, locationOf(*fetcher), std::nullopt);
        });
}

void SugarSyncClient::createWithXMLResponse(const std::string& xml, const URL& atLocation,
                                            const std::string& resourceKey, const std::string& xpath,
                                            Renewal renewal, URLNodesHandler handler) {
    create(xml, atLocation, resourceKey, RefreshStep::first, renewal,
           [handler, resourceKey, xpath](std::shared_ptr<SSHttpFetcher> fetcher, std::optional<URL> location,
                                         std::optional<SugarSyncError> error) {
               if (error) return handler(std::nullopt, std::nullopt, error);
               auto nodes = requiredNodes(fetcher->data(), xpath);
               if (!nodes) return handler(std::nullopt, std::nullopt, missingElement("create", resourceKey));
               handler(location, std::move(nodes), std::nullopt);
           });
}

void SugarSyncClient::createResourceContinuationHandler(const std::string& xml, const URL& atLocation,
                                                        const std::string& resourceKey,
                                                        FetcherURLHandler handler) {
    create(xml, atLocation, resourceKey, RefreshStep::first, Renewal::afterRejectedToken, std::move(handler));
}

void SugarSyncClient::createResource(const std::string& xml, const URL& atLocation,
                                     const std::string& resourceKey, URLHandler completionHandler) {
    createResourceContinuationHandler(
        xml, atLocation, resourceKey,
        [completionHandler](auto, std::optional<URL> location, std::optional<SugarSyncError> error) {
            completionHandler(location, error);
        });
}

void SugarSyncClient::createResourceRequiredXMLResponse(const std::string& xml, const URL& atLocation,
                                                        const std::string& resourceKey,
                                                        const std::string& xpath,
                                                        URLNodesHandler completionHandler) {
    createWithXMLResponse(xml, atLocation, resourceKey, xpath, Renewal::afterRejectedToken,
                          std::move(completionHandler));
}

void SugarSyncClient::getResourceContinuationHandler(const URL& url, const std::string& resourceKey,
                                                     FetcherDataHandler handler) {
    getResourceWithHeaders(url, resourceKey, {}, std::move(handler));
}

void SugarSyncClient::getResourceWithHeaders(const URL& url, const std::string& resourceKey,
                                             std::vector<std::pair<std::string, std::string>> userHeaders,
                                             FetcherDataHandler handler) {
    auto exchange =
        std::make_shared<const Exchange>(Exchange{Method::get, url, std::nullopt, std::move(userHeaders),
                                                  resourceKey, Renewal::afterRejectedToken, "", nullptr});
    run(std::move(exchange), RefreshStep::first,
        [handler](std::shared_ptr<SSHttpFetcher> fetcher, std::optional<SugarSyncError> error) {
            handler(fetcher, fetcher ? fetcher->data() : std::nullopt, error);
        });
}

void SugarSyncClient::getResource(const URL& url, const std::string& resourceKey,
                                  DataHandler completionHandler) {
    getResourceContinuationHandler(
        url, resourceKey,
        [completionHandler](auto, std::optional<Data> bytes, std::optional<SugarSyncError> error) {
            completionHandler(std::move(bytes), error);
        });
}

void SugarSyncClient::getResourceRequiredXMLResponse(const URL& url, const std::string& resourceKey,
                                                     const std::string& xpath,
                                                     DataNodesHandler completionHandler) {
    getResourceContinuationHandler(url, resourceKey,
                                   [completionHandler, resourceKey, xpath](
                                       auto, std::optional<Data> bytes, std::optional<SugarSyncError> error) {
                                       if (error)
                                           return completionHandler(std::move(bytes), std::nullopt, error);
                                       auto nodes = requiredNodes(bytes, xpath);
                                       if (!nodes)
                                           return completionHandler(std::move(bytes), std::nullopt,
                                                                    missingElement("get", resourceKey));
                                       completionHandler(std::move(bytes), std::move(nodes), std::nullopt);
                                   });
}

void SugarSyncClient::getResourceUserHeaders(
    const URL& url, const std::string& resourceKey,
    const std::vector<std::pair<std::string, std::string>>& userHeaders, DataHandler completionHandler) {
    getResourceWithHeaders(
        url, resourceKey, userHeaders,
        [completionHandler](auto, std::optional<Data> bytes, std::optional<SugarSyncError> error) {
            completionHandler(std::move(bytes), error);
        });
}

void SugarSyncClient::updateResource(const std::string& xml, const URL& atLocation,
                                     const std::string& resourceKey, ErrorHandler completionHandler) {
    updateResourceBinary(dataFromString(xml), atLocation, resourceKey, std::move(completionHandler));
}

void SugarSyncClient::updateResourceRequiredXMLResponse(const std::string& xml, const URL& atLocation,
                                                        const std::string& resourceKey,
                                                        const std::string& xpath,
                                                        DataNodesHandler completionHandler) {
    request(Method::put, atLocation, dataFromString(xml), resourceKey,
            [completionHandler, resourceKey, xpath](std::shared_ptr<SSHttpFetcher> fetcher,
                                                    std::optional<SugarSyncError> error) {
                auto bytes = fetcher ? fetcher->data() : std::nullopt;
                if (error) return completionHandler(std::move(bytes), std::nullopt, error);
                auto nodes = requiredNodes(bytes, xpath);
                if (!nodes)
                    return completionHandler(std::move(bytes), std::nullopt,
                                             missingElement("update", resourceKey));
                completionHandler(std::move(bytes), std::move(nodes), std::nullopt);
            });
}

void SugarSyncClient::updateResourceBinary(const Data& bytes, const URL& atLocation,
                                           const std::string& resourceKey, ErrorHandler completionHandler) {
    request(Method::put, atLocation, bytes, resourceKey,
            [completionHandler](auto, std::optional<SugarSyncError> error) { completionHandler(error); });
}

void SugarSyncClient::deleteResource(const URL& url, const std::string& resourceKey,
                                     ErrorHandler completionHandler) {
    request(Method::httpDelete, url, std::nullopt, resourceKey,
            [completionHandler](auto, std::optional<SugarSyncError> error) { completionHandler(error); });
}

// -- headers and errors --

std::shared_ptr<SSHttpFetcher> SugarSyncClient::fetcher(const URL& url) const {
    auto fetcher = SSHttpFetcher::initWithURL(url);
    fetcher->setHeaderValue(applicationUserAgent_, "User-Agent");
    if (accessToken_ && exchange_.carriesToken(url.absoluteString()))
        fetcher->setHeaderValue(accessToken_->absoluteString(), "Authorization");
    return fetcher;
}

std::shared_ptr<SSHttpFetcher> SugarSyncClient::fetcherForPost(const URL& url) const {
    auto fetcher = this->fetcher(url);
    fetcher->setHeaderValue(xmlContentType, "Content-Type");
    return fetcher;
}

std::optional<SugarSyncError> SugarSyncClient::parseError(const SSHttpFetcher& fetcher,
                                                          const std::string& resourceKey) {
    std::optional<SugarSyncError> error;
    if (fetcher.error()) {
        error = SSErrorUtil::errorWithTransportError(*fetcher.error());
    } else if (!fetcher.response()) {
        error = SSErrorUtil::errorWithTransportError(
            urlError(URLErrorCode::badServerResponse, "The server sent no answer"));
    } else if (const auto failure = failureOfAnswer(fetcher.response())) {
        consoleLog("SugarSync " + resourceKey + ": " + failure->localizedDescription);
        error = operationFailed(failure->code, resourceKey);
    }
    if (error) logErrorWithHttpResponse(*error, fetcher.data());
    return error;
}

std::optional<SugarSyncError> SugarSyncClient::parseErrorForCreateResource(const SSHttpFetcher& fetcher,
                                                                           const std::string& resourceKey) {
    if (auto error = parseError(fetcher, resourceKey)) return error;
    if (locationOf(fetcher)) return std::nullopt;
    auto error = operationFailed(missingDataCode, resourceKey);
    logErrorWithHttpResponse(error, fetcher.data());
    return error;
}

std::string SugarSyncClient::errorMessageForCode(std::int64_t code) {
    switch (code) {
    case 400:
        return "The request was malformed (error 400)";
    case 401:
        return "Authorization required (error 401)";
    case 403:
        return "Access denied (error 403)";
    case 404:
        return "The resource was not found (error 404)";
    case 406:
        return "The parameters were incorrect (error 406)";
    case 500:
        return "The server encountered an error (error 500)";
    case missingDataCode:
        return "Data was expected but not returned by the server (error 699)";
    default:
        return "Unable to complete the operation (error " + std::to_string(code) + ")";
    }
}

void SugarSyncClient::logError(const SugarSyncError& error) {
    SSC9Log::format("Error code %ld, %@, (%@)", error.code, error.localizedDescription,
                    error.localizedFailureReason);
}

void SugarSyncClient::logErrorWithHttpResponse(const SugarSyncError& error,
                                               const std::optional<Data>& responseData) {
    logError(error);
    if (responseData) SSC9Log::format("%@", SSHttpFetcher::resultToString(*responseData));
}

// -- resources --

template <class Model>
void SugarSyncClient::getModel(const URL& url, const std::string& resourceKey, const std::string& xpath,
                               ModelHandler<Model> completionHandler) {
    getResourceRequiredXMLResponse(
        url, resourceKey, xpath,
        [completionHandler](auto, std::optional<Nodes> nodes, std::optional<SugarSyncError> error) {
            if (error) return completionHandler(nullptr, error);
            completionHandler(Model::initFromXMLContent(nodes->front()), std::nullopt);
        });
}

template <class Item>
void SugarSyncClient::getList(const URL& url, const std::string& resourceKey, const std::string& xpath,
                              ListHandler<std::shared_ptr<Item>> completionHandler) {
    getResource(url, resourceKey,
                [completionHandler, xpath](std::optional<Data> bytes, std::optional<SugarSyncError> error) {
                    std::vector<std::shared_ptr<Item>> items;
                    if (!error && bytes) items = itemsFromAnswer<Item>(*bytes, xpath);
                    completionHandler(std::move(items), error);
                });
}

void SugarSyncClient::getWorkspaceWithURL(const URL& url,
                                          ModelHandler<SugarSyncWorkspace> completionHandler) {
    getModel<SugarSyncWorkspace>(url, "workspace", "/workspace", std::move(completionHandler));
}

void SugarSyncClient::getFolderWithURL(const URL& url, ModelHandler<SugarSyncFolder> completionHandler) {
    getModel<SugarSyncFolder>(url, "folder", "/folder", std::move(completionHandler));
}

void SugarSyncClient::getAlbumWithURL(const URL& url, ModelHandler<SugarSyncAlbum> completionHandler) {
    getModel<SugarSyncAlbum>(url, "album", "/album", std::move(completionHandler));
}

void SugarSyncClient::getFileWithURL(const URL& url, ModelHandler<SugarSyncFile> completionHandler) {
    getModel<SugarSyncFile>(url, "file", "/file", std::move(completionHandler));
}

void SugarSyncClient::getFileVersionWithURL(const URL& url,
                                            ModelHandler<SugarSyncFileVersion> completionHandler) {
    getModel<SugarSyncFileVersion>(url, "fileVersion", "/fileVersion", std::move(completionHandler));
}

void SugarSyncClient::getReceivedShareWithURL(const URL& url,
                                              ModelHandler<SugarSyncReceivedShare> completionHandler) {
    getModel<SugarSyncReceivedShare>(url, "receivedShare", "/receivedShare", std::move(completionHandler));
}

void SugarSyncClient::getContactWithURL(const URL& url, ModelHandler<SugarSyncContact> completionHandler) {
    getModel<SugarSyncContact>(url, "contact", "/contact", std::move(completionHandler));
}

void SugarSyncClient::getCollectionWithURL(
    const URL& url, ListHandler<std::shared_ptr<SugarSyncCollection>> completionHandler) {
    getList<SugarSyncCollection>(url, "collection", "/collectionContents/collection",
                                 std::move(completionHandler));
}

void SugarSyncClient::getFolderContentsWithURL(const URL& url,
                                               ListHandler<SugarSyncFolderEntry> completionHandler) {
    auto listing = std::make_shared<ListingCount>();
    auto exchange = std::make_shared<const Exchange>(Exchange{Method::get,
                                                              url,
                                                              std::nullopt,
                                                              {},
                                                              "folder contents",
                                                              Renewal::afterRejectedToken,
                                                              "",
                                                              nullptr,
                                                              listing});
    run(std::move(exchange), RefreshStep::first,
        [completionHandler, listing](std::shared_ptr<SSHttpFetcher> fetcher,
                                     std::optional<SugarSyncError> error) {
            const std::optional<Data> bytes = fetcher ? fetcher->data() : std::nullopt;
            std::vector<SugarSyncFolderEntry> entries;
            if (error && error->code == static_cast<int>(URLErrorCode::dataLengthExceedsMaximum)) {
                error = SSErrorUtil::errorWithTransportError(
                    listing->answerFailure(urlError(URLErrorCode::dataLengthExceedsMaximum, "")));
            }
            if (!error && bytes) {
                auto collections =
                    itemsFromAnswer<SugarSyncCollection>(*bytes, "/collectionContents/collection");
                auto files = itemsFromAnswer<SugarSyncCollectionFile>(*bytes, "/collectionContents/file");
                if (listing->addPage(bytes->size(), collections.size() + files.size())) {
                    entries.reserve(collections.size() + files.size());
                    entries.insert(entries.end(), collections.begin(), collections.end());
                    entries.insert(entries.end(), files.begin(), files.end());
                } else {
                    error = SSErrorUtil::errorWithTransportError(listing->passedError());
                }
            }
            completionHandler(std::move(entries), error);
        });
}

void SugarSyncClient::getAlbumContentsWithURL(const URL& url,
                                              ListHandler<SugarSyncFolderEntry> completionHandler) {
    getFolderContentsWithURL(url, std::move(completionHandler));
}

void SugarSyncClient::getFileVersionHistoryWithURL(
    const URL& url, ListHandler<std::shared_ptr<SugarSyncFileVersion>> completionHandler) {
    getList<SugarSyncFileVersion>(endingIn(url, "version"), "fileVersion", "/fileVersions/fileVersion",
                                  std::move(completionHandler));
}

void SugarSyncClient::getReceivedSharesWithURL(
    const URL& url, ListHandler<std::shared_ptr<SugarSyncReceivedShare>> completionHandler) {
    getList<SugarSyncReceivedShare>(url, "receivedShare", "/receivedShares/receivedShare",
                                    std::move(completionHandler));
}

void SugarSyncClient::createFolderNamed(const std::string& name, const URL& parentFolderURL,
                                        URLHandler completionHandler) {
    createResource(SugarSyncXMLTemplate::createFolder()->fill({name}), parentFolderURL, "folder",
                   std::move(completionHandler));
}

void SugarSyncClient::createFileNamed(const std::string& name, const std::string& mediaType,
                                      const URL& parentFolderURL, URLHandler completionHandler) {
    createResource(SugarSyncXMLTemplate::createFile()->fill({name, mediaType}), parentFolderURL, "file",
                   std::move(completionHandler));
}

void SugarSyncClient::copyFileWithURL(const URL& url, const URL& parentFolderURL,
                                      const std::string& targetFileName, URLHandler completionHandler) {
    createResource(SugarSyncXMLTemplate::copyFile()->fill({url.absoluteString(), targetFileName}),
                   parentFolderURL, "file", std::move(completionHandler));
}

void SugarSyncClient::createFileVersionWithURL(const URL& url, URLHandler completionHandler) {
    createResource("", url.URLByAppendingPathComponent("version"), "fileVersion",
                   std::move(completionHandler));
}

void SugarSyncClient::updateWorkspace(const SugarSyncWorkspace& workspace, ErrorHandler completionHandler) {
    updateResource(workspace.fillXMLTemplate(*SugarSyncXMLTemplate::updateWorkspace(), serviceAddress_),
                   workspace.resourceURL(serviceAddress_), "workspace", std::move(completionHandler));
}

void SugarSyncClient::updateFolder(const SugarSyncFolder& folder, ErrorHandler completionHandler) {
    updateResource(folder.fillXMLTemplate(*SugarSyncXMLTemplate::updateFolder(), serviceAddress_),
                   folder.resourceURL(serviceAddress_), "folder", std::move(completionHandler));
}

void SugarSyncClient::updateFile(const SugarSyncFile& file, ModelHandler<SugarSyncFile> completionHandler) {
    const auto xmlTemplate =
        file.image ? SugarSyncXMLTemplate::updateFileImage() : SugarSyncXMLTemplate::updateFile();
    updateResourceRequiredXMLResponse(
        file.fillXMLTemplate(*xmlTemplate, serviceAddress_), file.resourceURL(serviceAddress_), "file",
        "/file", [completionHandler](auto, std::optional<Nodes> nodes, std::optional<SugarSyncError> error) {
            if (error) return completionHandler(nullptr, error);
            completionHandler(SugarSyncFile::initFromXMLContent(nodes->front()), std::nullopt);
        });
}

void SugarSyncClient::deleteFolderWithURL(const URL& url, ErrorHandler completionHandler) {
    deleteResource(url, "folder", std::move(completionHandler));
}

void SugarSyncClient::deleteFileWithURL(const URL& url, ErrorHandler completionHandler) {
    deleteResource(url, "file", std::move(completionHandler));
}

void SugarSyncClient::getFileDataWithURL(const URL& url, DataHandler completionHandler) {
    getResource(endingIn(url, "data"), "fileData", std::move(completionHandler));
}

void SugarSyncClient::getFileVersionDataWithURL(const URL& url, DataHandler completionHandler) {
    getFileDataWithURL(url, std::move(completionHandler));
}

void SugarSyncClient::uploadFileDataWithURL(const URL& url, const Data& fileData,
                                            ErrorHandler completionHandler) {
    updateResourceBinary(fileData, endingIn(url, "data"), "fileData", std::move(completionHandler));
}

void SugarSyncClient::uploadFileVersionDataWithURL(const URL& url, const Data& fileData,
                                                   ErrorHandler completionHandler) {
    uploadFileDataWithURL(url, fileData, std::move(completionHandler));
}

std::shared_ptr<SugarSyncTransfer>
SugarSyncClient::streamFileData(Method method, const URL& url, const std::string& filePath,
                                ExchangeEnded ended, std::optional<std::uint64_t> declaredBytes,
                                std::shared_ptr<SugarSyncTransfer> transfer,
                                std::shared_ptr<GivenUpRemoval> givenUpRemoval) {
    if (!transfer) transfer = std::make_shared<SugarSyncTransfer>();
    run(std::make_shared<const Exchange>(Exchange{method,
                                                  endingIn(url, "data"),
                                                  std::nullopt,
                                                  {},
                                                  "fileData",
                                                  Renewal::afterRejectedToken,
                                                  filePath,
                                                  transfer,
                                                  nullptr,
                                                  declaredBytes,
                                                  std::move(givenUpRemoval)}),
        RefreshStep::first, std::move(ended));
    return transfer;
}

std::shared_ptr<SugarSyncTransfer> SugarSyncClient::uploadFileWithURL(const URL& url,
                                                                      const std::string& filePath,
                                                                      ErrorHandler completionHandler) {
    return streamFileData(
        Method::put, url, filePath,
        [completionHandler](auto, std::optional<SugarSyncError> error) { completionHandler(error); });
}

std::shared_ptr<SugarSyncTransfer> SugarSyncClient::uploadFileNamed(const std::string& name,
                                                                    const std::string& mediaType,
                                                                    const URL& parentFolderURL,
                                                                    const std::string& filePath,
                                                                    ErrorHandler completionHandler) {
    auto transfer = std::make_shared<SugarSyncTransfer>();
    createFileNamed(ReplacingUpload::temporaryName(), mediaType, parentFolderURL,
                    [self = shared_from_this(), name, filePath, transfer,
                     completionHandler](std::optional<URL> entry, std::optional<SugarSyncError> error) {
                        if (!entry) return completionHandler(error.value_or(operationFailed(0, "file")));
                        self->fillAndNameEntry(*entry, name, filePath, transfer, completionHandler);
                    });
    return transfer;
}

void SugarSyncClient::fillAndNameEntry(const URL& entry, const std::string& name, const std::string& filePath,
                                       const std::shared_ptr<SugarSyncTransfer>& transfer,
                                       ErrorHandler completionHandler) {
    auto self = shared_from_this();
    // Once the process is asked to end, the main run loop no longer runs: the HTTP core's worker removes
    // the entry of an upload it gave up, within the ending's bound.
    URLRequest removal(entry);
    removal.httpMethod = "DELETE";
    auto givenUp = std::make_shared<GivenUpRemoval>(std::move(removal), HTTPTransferOptions{},
                                                    "SugarSync upload", entry.absoluteString());
    // What a failed upload made goes; the failure is the upload's whatever the removal's answer.
    const auto fail = [self, entry, completionHandler, givenUp](const SugarSyncError& failure) {
        if (!givenUp->claim()) return completionHandler(failure);
        self->deleteFileWithURL(
            entry, [entry, completionHandler, failure](std::optional<SugarSyncError> kept) {
                if (kept)
                    consoleLog("SugarSync upload: the given-up file " + entry.absoluteString() + " stays");
                completionHandler(failure);
            });
    };
    streamFileData(
        Method::put, entry, filePath,
        [self, entry, name, fail, completionHandler](auto, std::optional<SugarSyncError> error) {
            if (error) return fail(*error);
            self->getFileWithURL(
                entry, [self, name, fail, completionHandler](std::shared_ptr<SugarSyncFile> file,
                                                             std::optional<SugarSyncError> error) {
                    if (!file) return fail(error.value_or(operationFailed(0, "file")));
                    file->displayName = name;
                    self->updateFile(*file, [fail, completionHandler](std::shared_ptr<SugarSyncFile>,
                                                                      std::optional<SugarSyncError> error) {
                        if (error) return fail(*error);
                        completionHandler(std::nullopt);
                    });
                });
        },
        std::nullopt, transfer, givenUp);
}

std::shared_ptr<SugarSyncTransfer>
SugarSyncClient::downloadFileDataWithURL(const URL& url, const std::string& destinationPath,
                                         ErrorHandler completionHandler,
                                         std::optional<std::uint64_t> declaredBytes) {
    return streamFileData(
        Method::get, url, destinationPath,
        [completionHandler, destinationPath](auto, std::optional<SugarSyncError> error) {
            if (error) ::unlink(destinationPath.c_str());
            completionHandler(error);
        },
        declaredBytes);
}

void SugarSyncClient::getTranscodedImageDataWithURL(const URL& url, const std::string& forMediaType,
                                                    std::int32_t width, std::int32_t height,
                                                    SugarSyncImageShape square, std::int32_t rotation,
                                                    DataHandler completionHandler) {
    const std::string accept =
        forMediaType + "; pxmax=" + std::to_string(width) + "; pymax=" + std::to_string(height) + "; sq=(" +
        (square == SugarSyncImageShape::square ? "1" : "0") + "); r=(" + std::to_string(rotation) + ")";
    getResourceUserHeaders(endingIn(url, "data"), "transcodedImageData", {{"Accept", accept}},
                           std::move(completionHandler));
}

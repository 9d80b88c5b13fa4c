/*
 * A OneDrive client over Microsoft Graph. A process-wide configuration sits behind a mutex, and
 * each client keeps its own copy of it together with a URL session, a transfer-progress tracker, a
 * token renewal and an exchange that puts the bearer token on Graph addresses only. Most calls go
 * sendRequest → sendAuthorized → exchange → data task, and the answer is then read as an item, a
 * page of children, a permission or an ODError. Listings follow nextLink pages through a shared
 * request state. Uploads use either one PUT or an upload session whose fragments each start from
 * the previous answer.
 */
#include "platform/kits/onedrive/ODClient.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ServiceAnswer.h"
#include "platform/foundation/Shared.h"
#include "platform/foundation/StoredObject.h"
#include "platform/kits/onedrive/ODServiceErrors.h"
#include "platform/kits/onedrive/ODSignIn.h"
#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionTransferProgress.h"
#include "platform/security/Keychain.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <utility>

namespace {

// Guards sharedOneDriveConfiguration; setConfiguration and configuration() take it, so a reader
// never sees a half-assigned value.
std::mutex& configurationMutex() {
    static Shared<std::mutex> mutex;
    return *mutex;
}

ODAppConfiguration& sharedOneDriveConfiguration() {
    static Shared<ODAppConfiguration> configuration;
    return *configuration;
}

ODError notSignedInToOneDrive() {
    return ODError{ODErrorKind::authentication, "Not signed in to OneDrive", 0, ""};
}

// An unparsable body, or one ODItem::fromJSON rejects, yields no item; callers turn that into a
// malformed-answer error.
std::optional<ODItem> itemInBody(const std::string& body) {
    const auto answer = parseStoredObject(body);
    return answer ? ODItem::fromJSON(*answer) : std::nullopt;
}

// An answer that should carry the item: the item, or why there is none.
void finishWithItem(const ODClient::ItemCompletion& completion, int statusCode, const std::string& body) {
    // Non-success statuses report the service's error from the body. A success whose body holds no
    // readable item is reported as malformed, so the completion gets either an item or an error,
    // never neither.
    if (!isSuccessStatus(statusCode)) return completion(std::nullopt, odErrorFromAnswer(statusCode, body));
    auto item = itemInBody(body);
    if (!item) return completion(std::nullopt, odMalformedAnswer("no item with an id"));
    completion(std::move(item), std::nullopt);
}

// Runs the completion on the kit's callback queue.
template <class Completion, class... Values>
void deliverOnCallbackQueue(const Completion& completion, Values... values) {
    // The completion and each value are copied into the block, so the caller's arguments need not
    // outlive this call.
    ODClient::callbackQueue().addOperationWithBlock([completion, values...] { completion(values...); });
}

} // namespace

// -- configuration and clients --

void ODClient::setConfiguration(ODAppConfiguration configuration) {
    std::lock_guard lock(configurationMutex());
    sharedOneDriveConfiguration() = std::move(configuration);
}

// Returns a copy taken under the lock. A client keeps its own copy from construction, so a later
// setConfiguration affects only clients made afterwards.
ODAppConfiguration ODClient::configuration() {
    std::lock_guard lock(configurationMutex());
    return sharedOneDriveConfiguration();
}

// Completions passed through deliverOnCallbackQueue run on the shared session's delegate queue.
NSOperationQueue& ODClient::callbackQueue() {
    return URLSession::sharedSession()->delegateQueue();
}

std::shared_ptr<ODClient> ODClient::loadCurrentClient() {
    // An empty stored token counts as no sign-in, the same as a missing one. The client starts
    // without an access token and holds only the refresh token.
    auto refreshToken = Keychain::shared().stringForAccount(std::string(refreshTokenAccount));
    if (!refreshToken || refreshToken->empty()) return nullptr;
    return std::make_shared<ODClient>(configuration(), std::nullopt, std::move(refreshToken));
}

void ODClient::authenticatedClientWithCompletion(ClientCompletion completion) {
    ASSERT_MAIN_THREAD();
    // A stored sign-in wins and no sheet is shown; even then the completion is queued rather than
    // called inline.
    if (auto stored = loadCurrentClient()) {
        deliverOnCallbackQueue(completion, stored, std::optional<ODError>());
        return;
    }
    const auto configuration = ODClient::configuration();
    std::make_shared<ODSignIn>(configuration)
        ->start([configuration, completion](std::optional<OAuthTokens> tokens, std::optional<ODError> error) {
            if (!tokens) {
                deliverOnCallbackQueue(completion, std::shared_ptr<ODClient>(), error);
                return;
            }
            // saved is true when the answer brought no refresh token (nothing to keep) or the
            // keychain accepted it. When the write fails the client still works, but signInSaved_
            // tells the caller the sign-in lasts only for this session.
            const bool saved =
                !tokens->refreshToken ||
                Keychain::shared().setString(*tokens->refreshToken, std::string(refreshTokenAccount));
            auto client =
                std::make_shared<ODClient>(configuration, tokens->accessToken, tokens->refreshToken);
            client->signInSaved_ = saved;
            deliverOnCallbackQueue(completion, client, std::optional<ODError>());
        });
}

namespace {

void renewOneDriveTokens(const ODAppConfiguration& configuration,
                         const std::optional<std::string>& refreshToken,
                         std::function<void(TokenRenewal<ODError>::Outcome)> done) {
    using Outcome = TokenRenewal<ODError>::Outcome;
    // Without a refresh token there is nothing to renew with; this reports not signed in, on the
    // callback queue.
    if (!refreshToken) return deliverOnCallbackQueue(done, Outcome::failed(notSignedInToOneDrive()));
    ODSignIn::renew(
        configuration, *refreshToken,
        [done](std::optional<OAuthTokens> tokens, std::optional<ODError> error) {
            if (tokens)
                return done(Outcome::granted({tokens->accessToken, tokens->refreshToken, std::nullopt}));
            // Only the service's "invalid_grant" code counts as a refusal, which leads to
            // forgetRefusedSignIn. Every other failure, including a missing error, is reported as
            // a plain failure, so a passing network problem does not erase the stored sign-in.
            if (error && error->serviceCode == "invalid_grant") return done(Outcome::refused(*error));
            done(Outcome::failed(error));
        });
}

// The keychain is written only when the grant carries a refresh token that differs from the stored
// one, which avoids a write on every renewal that returns the same token.
void storeRefreshToken(const TokenRenewal<ODError>::Grant& grant) {
    auto& keychain = Keychain::shared();
    const std::string account(ODClient::refreshTokenAccount);
    if (grant.refreshToken && keychain.stringForAccount(account) != grant.refreshToken)
        (void)keychain.setString(*grant.refreshToken, account);
}

// The sign-in is over: forget it, so the next browser asks for a new one.
void forgetRefusedSignIn(const std::optional<std::string>& refusedRefreshToken) {
    const std::string account(ODClient::refreshTokenAccount);
    // The account is removed only while it still holds the refused token. If another sign-in has
    // stored a newer token in the meantime, it is kept.
    if (Keychain::shared().stringForAccount(account) == refusedRefreshToken)
        (void)Keychain::shared().removeAccount(account);
}

} // namespace

ODClient::ODClient(ODAppConfiguration configuration, std::optional<std::string> accessToken,
                   std::optional<std::string> refreshToken)
    : configuration_(std::move(configuration)), progress_(std::make_shared<URLSessionTransferProgress>()),
      session_(URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(),
                                                    progress_)),
      renewal_(std::make_shared<Renewal>(
          [configuration = configuration_](const std::optional<std::string>& refreshToken,
                                           std::function<void(Renewal::Outcome)> done) {
              // The renewal calls back into this function with the client's configuration copy and
              // the current refresh token; storeRefreshToken and forgetRefusedSignIn are its hooks
              // for a granted or refused renewal.
              renewOneDriveTokens(configuration, refreshToken, std::move(done));
          },
          storeRefreshToken, forgetRefusedSignIn)),
      // The bearer token goes to the Graph address only.
      exchange_(renewal_, {configuration_.graphBaseURL}) {
    // Hands the starting tokens to the renewal; a client from the keychain starts with no access
    // token here.
    renewal_->signIn(std::move(accessToken), std::move(refreshToken));
}

ODClient::~ODClient() = default;

// -- tokens --

void ODClient::sendAuthorized(const URLRequest& request, Exchange::RequestTransfer transfer,
                              std::function<void(const ODError&)> fail) {
    // A failure with no error from the exchange is reported as not signed in, on the callback
    // queue.
    exchange_.send(request, std::move(transfer), [fail](const std::optional<ODError>& error) {
        deliverOnCallbackQueue(fail, error.value_or(notSignedInToOneDrive()));
    });
}

void ODClient::signOut(ErrorCompletion completion) {
    std::optional<ODError> error;
    // The renewal is signed out before the stored token is removed.
    renewal_->signOut();
    auto& keychain = Keychain::shared();
    // An error is reported only when a stored account exists and its removal fails; a missing
    // account counts as success. The completion is queued in every case.
    if (keychain.stringForAccount(std::string(refreshTokenAccount)) &&
        !keychain.removeAccount(std::string(refreshTokenAccount)))
        error =
            ODError{ODErrorKind::transferFailed, "The stored OneDrive sign-in could not be removed", 0, ""};
    deliverOnCallbackQueue(completion, error);
}

// -- exchanges --

std::string ODClient::itemAddress(const std::string& itemID) const {
    // The id is percent-encoded so it stays one path segment; for example id "ABC" gives
    // graphBaseURL + "/me/drive/items/ABC".
    return configuration_.graphBaseURL + "/me/drive/items/" + percentEncoded(itemID);
}

void ODClient::sendRequest(URLRequest request, AnswerCompletion completion,
                           std::shared_ptr<ListingCount> listing) {
    // For a listing page, the request first goes through the listing count's limitAnswer.
    if (listing) listing->limitAnswer(request);
    auto self = shared_from_this();
    sendAuthorized(
        request,
        [self, completion, listing](const URLRequest& authorized, Exchange::Refused refused) {
            self->session_
                ->dataTaskWithRequest(
                    authorized,
                    [completion, refused, listing](const std::optional<Data>& data,
                                                   const std::optional<HTTPURLResponse>& response,
                                                   const std::optional<Error>& error) {
                        // A transport failure or missing response reaches the completion as an
                        // error with no response. Callers therefore dereference the response only
                        // when the error is empty.
                        if (error || !response) {
                            completion(std::nullopt, "", odErrorFromTransfer(answerFailure(listing, error)));
                            return;
                        }
                        // When refused claims the answer, the completion is not called from here.
                        if (refused(*response)) return;
                        // Any status reaches the completion as a response with its body; each
                        // caller checks the status itself.
                        completion(response, data ? stringFromData(*data) : "", std::nullopt);
                    })
                ->resume();
        },
        [completion](const ODError& error) { completion(std::nullopt, "", error); });
}

URLRequest ODClient::jsonRequest(const std::string& method, const std::string& address,
                                 const nlohmann::json& body) {
    URLRequest request(URL::URLWithString(address));
    request.httpMethod = method;
    request.setValue("application/json", "Content-Type");
    // Compact output with non-ASCII left as is. error_handler_t::replace puts U+FFFD in place of
    // invalid UTF-8 in a string, so dump does not throw on such input.
    request.httpBody = dataFromString(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return request;
}

void ODClient::sendForItem(URLRequest request, ItemCompletion completion) {
    sendRequest(std::move(request),
                [completion](const std::optional<HTTPURLResponse>& response, const std::string& body,
                             const std::optional<ODError>& error) {
                    if (error) return completion(std::nullopt, error);
                    // response is present here because sendRequest gives either an error or a
                    // response.
                    finishWithItem(completion, response->statusCode(), body);
                });
}

// -- listing --

ODChildrenRequest ODClient::childrenRequest(const std::string& itemID, ODThumbnailExpansion expansion) const {
    // A fresh request starts its own address set and listing count from the struct's member
    // initializers, so separate listings never share them.
    ODChildrenRequest request;
    request.address = itemAddress(itemID) + "/children";
    // For example, item "ABC" with thumbnails asks for graphBaseURL +
    // "/me/drive/items/ABC/children?$expand=thumbnails".
    if (expansion == ODThumbnailExpansion::thumbnails) request.address += "?$expand=thumbnails";
    return request;
}

void ODClient::getChildren(const ODChildrenRequest& request, ChildrenCompletion completion) {
    // This page's own address is recorded before sending, so a nextLink that points back to it is
    // not followed.
    request.listingAddresses->insert(request.address);
    // The trailing "/" keeps a host that merely starts with the Graph address from passing the
    // prefix check below.
    const std::string graphPrefix = configuration_.graphBaseURL + "/";
    sendRequest(
        URLRequest(URL::URLWithString(request.address)),
        [request, graphPrefix, completion](const std::optional<HTTPURLResponse>& response,
                                           const std::string& body, const std::optional<ODError>& error) {
            if (error) return completion({}, std::nullopt, error);
            if (!isSuccessStatus(response->statusCode()))
                return completion({}, std::nullopt, odErrorFromAnswer(response->statusCode(), body));
            const auto answer = parseStoredObject(body);
            const auto value = answer ? answer->find("value") : nlohmann::json::const_iterator();
            if (!answer || value == answer->end() || !value->is_array())
                return completion({}, std::nullopt, odMalformedAnswer("no list of children"));
            // The page is counted by body size and entry count before its entries are read. If the
            // listing count refuses it, the listing ends with that count's error.
            if (!request.listing->addPage(body.size(), value->size()))
                return completion({}, std::nullopt, odErrorFromTransfer(request.listing->passedError()));
            std::vector<ODItem> items;
            for (const auto& entry : *value) {
                // Entries ODItem::fromJSON rejects are skipped; the page still counts with its
                // full entry count.
                if (auto item = ODItem::fromJSON(entry)) items.push_back(std::move(*item));
            }
            std::optional<ODChildrenRequest> next;
            const auto link = answer->find("@odata.nextLink");
            // The bearer token goes to the Graph address only, and a listing asks for each page once.
            if (link != answer->end() && link->is_string()) {
                const auto& address = link->get_ref<const std::string&>();
                if (address.starts_with(graphPrefix) && !request.listingAddresses->count(address))
                    next = ODChildrenRequest{address, request.listingAddresses, request.listing};
            }
            // An empty next ends the listing; otherwise the caller passes next back to
            // getChildren, and the address set and count go with it.
            completion(std::move(items), std::move(next), std::nullopt);
        },
        request.listing);
}

// -- content --

ODContentRequest ODClient::contentRequestForItem(const std::string& itemID) const {
    return ODContentRequest{itemAddress(itemID) + "/content", std::nullopt, std::nullopt, ""};
}

// Path-based addressing under the parent, with the name percent-encoded: graphBaseURL +
// "/me/drive/items/P:/" + name + ":/content".
ODContentRequest ODClient::contentRequestForPath(const std::string& parentID, const std::string& name) const {
    return ODContentRequest{itemAddress(parentID) + ":/" + percentEncoded(name) + ":/content", std::nullopt,
                            std::nullopt, ""};
}

std::shared_ptr<NSProgress> ODClient::download(const ODContentRequest& request,
                                               DownloadCompletion completion) {
    // The total starts at 0; the progress tracker fills it in once the task is registered.
    auto progress = NSProgress::progressWithTotalUnitCount(0);
    auto self = shared_from_this();
    // The content is answered with a redirect to another host; the bearer token stays behind.
    sendAuthorized(
        URLRequest(URL::URLWithString(request.address)),
        [self, progress, completion, request](const URLRequest& authorized, Exchange::Refused refused) {
            // The completion is built before the task exists, so the task id reaches it through
            // this shared cell, set just before resume.
            auto taskIdentifier = std::make_shared<std::uint64_t>(0);
            auto task = self->session_->downloadTaskWithRequest(
                authorized,
                [self, taskIdentifier, completion, refused](const std::optional<URL>& location,
                                                            const std::optional<HTTPURLResponse>& response,
                                                            const std::optional<Error>& error) {
                    // Progress tracking stops on every outcome before the answer is looked at.
                    self->progress_->forget(*taskIdentifier);
                    if (error || !response || !location)
                        return completion(std::nullopt,
                                          odErrorFromTransfer(error.value_or(Error{"No answer"})));
                    // When refused claims the answer, the completion is not called from here.
                    if (refused(*response)) return;
                    if (!isSuccessStatus(response->statusCode()))
                        return completion(
                            std::nullopt,
                            odErrorFromAnswer(response->statusCode(), takeErrorBodyOfFile(location->path())));
                    // On success the completion gets the downloaded file's location.
                    completion(location, std::nullopt);
                });
            task->setTemporaryDirectory(request.localFolder);
            task->setDeclaredBodyBytes(request.declaredBytes);
            *taskIdentifier = task->taskIdentifier();
            self->progress_->track(*taskIdentifier, progress);
            task->resume();
        },
        [completion](const ODError& error) { completion(std::nullopt, error); });
    return progress;
}

// State carried across the fragments of one upload session; each fragment's callback holds it
// through a shared pointer.
struct ODClient::UploadSession {
    std::string filePath;
    std::int64_t length = 0;
    std::shared_ptr<NSProgress> progress;
    ItemCompletion completion;
    std::string uploadAddress; // "" until the service has made the session
    // Start of the next fragment to send; it moves forward only, as sendUploadFragment checks.
    std::int64_t offset = 0;
};

std::shared_ptr<NSProgress> ODClient::upload(const ODContentRequest& request, const URL& fileURL,
                                             ItemCompletion completion) {
    auto progress = NSProgress::progressWithTotalUnitCount(0);
    auto self = shared_from_this();
    const std::string path = fileURL.path();
    std::error_code problem;
    // If the size cannot be read, problem is set and the upload falls through to the single PUT.
    const auto length = std::filesystem::file_size(path, problem);
    // With the default limit of 250,000,000 bytes, a 300,000,000-byte file goes through an upload
    // session and a 1,000-byte file through one PUT.
    if (!problem && static_cast<std::int64_t>(length) > configuration_.simpleUploadLimit) {
        progress->setTotalUnitCount(static_cast<std::int64_t>(length));
        startUploadSession(
            request, std::make_shared<UploadSession>(UploadSession{path, static_cast<std::int64_t>(length),
                                                                   progress, std::move(completion), "", 0}));
        return progress;
    }
    URLRequest put(URL::URLWithString(request.address));
    put.httpMethod = "PUT";
    put.setValue("application/octet-stream", "Content-Type");
    // With If-Match the replacement happens only when the item still has that tag.
    if (request.ifMatch) put.setValue(*request.ifMatch, "If-Match");
    sendAuthorized(
        put,
        [self, path, progress, completion](const URLRequest& authorized, Exchange::Refused refused) {
            auto taskIdentifier = std::make_shared<std::uint64_t>(0);
            auto task = self->session_->uploadTaskWithRequest(
                authorized, HTTPBody::fromFile(path),
                [self, taskIdentifier, completion, refused](const std::optional<Data>& data,
                                                            const std::optional<HTTPURLResponse>& response,
                                                            const std::optional<Error>& error) {
                    self->progress_->forget(*taskIdentifier);
                    if (error || !response)
                        return completion(std::nullopt,
                                          odErrorFromTransfer(error.value_or(Error{"No answer"})));
                    // When refused claims the answer, the completion is not called from here.
                    if (refused(*response)) return;
                    finishWithItem(completion, response->statusCode(), data ? stringFromData(*data) : "");
                });
            *taskIdentifier = task->taskIdentifier();
            self->progress_->track(*taskIdentifier, progress);
            task->resume();
        },
        [completion](const ODError& error) { completion(std::nullopt, error); });
    return progress;
}

namespace {

// The start of the first range the service still expects ("26-" or "26-127"), if it names one.
std::optional<std::int64_t> nextExpectedOffset(const std::string& body) {
    // from_chars stops at the first non-digit. "26-" and "26-127" both give 26; "-5" parses as -5
    // and is rejected by the sign check.
    const auto answer = parseStoredObject(body);
    const auto ranges = answer ? answer->find("nextExpectedRanges") : nlohmann::json::const_iterator();
    if (!answer || ranges == answer->end() || !ranges->is_array() || ranges->empty() ||
        !ranges->front().is_string())
        return std::nullopt;
    const auto& range = ranges->front().get_ref<const std::string&>();
    std::int64_t start = 0;
    const auto [end, failure] = std::from_chars(range.data(), range.data() + range.size(), start);
    if (failure != std::errc() || end == range.data() || start < 0) return std::nullopt;
    return start;
}

} // namespace

void ODClient::startUploadSession(const ODContentRequest& request,
                                  const std::shared_ptr<UploadSession>& session) {
    // Turns the content address into the item address; for example ".../items/P:/notes:/content"
    // becomes ".../items/P:/notes:" and then ".../items/P:/notes:/createUploadSession".
    const std::string contentSuffix = "/content";
    const std::string itemAddress =
        request.address.ends_with(contentSuffix)
            ? request.address.substr(0, request.address.size() - contentSuffix.size())
            : request.address;
    URLRequest create = jsonRequest("POST", itemAddress + "/createUploadSession",
                                    {{"item", {{"@microsoft.graph.conflictBehavior", "replace"}}}});
    if (request.ifMatch) create.setValue(*request.ifMatch, "If-Match");
    // The upload address carries its own authorization; only TLS is taken, unless Graph itself is reached
    // without it (a local test service).
    const bool plainAllowed = configuration_.graphBaseURL.starts_with("http://");
    auto self = shared_from_this();
    sendRequest(std::move(create), [self, session, plainAllowed](
                                       const std::optional<HTTPURLResponse>& response,
                                       const std::string& body, const std::optional<ODError>& error) {
        if (error) return session->completion(std::nullopt, error);
        if (!isSuccessStatus(response->statusCode()))
            return session->completion(std::nullopt, odErrorFromAnswer(response->statusCode(), body));
        const auto answer = parseStoredObject(body);
        const auto address = answer ? answer->find("uploadUrl") : nlohmann::json::const_iterator();
        if (!answer || address == answer->end() || !address->is_string())
            return session->completion(std::nullopt, odMalformedAnswer("no upload address"));
        const auto& uploadAddress = address->get_ref<const std::string&>();
        if (!uploadAddress.starts_with("https://") && !(plainAllowed && uploadAddress.starts_with("http://")))
            return session->completion(std::nullopt, odMalformedAnswer("an upload address without TLS"));
        session->uploadAddress = uploadAddress;
        // The fragments go straight to the upload address through the session, without the bearer
        // token.
        self->sendUploadFragment(session);
    });
}

void ODClient::sendUploadFragment(const std::shared_ptr<UploadSession>& session) {
    // Clamped to at least 1 so a zero or negative setting cannot make an empty fragment.
    const std::int64_t fragmentBytes = std::max<std::int64_t>(1, configuration_.uploadFragmentBytes);
    // With the default fragment size of 52,428,800 bytes and a 300,000,000-byte file, the first
    // request carries "bytes 0-52428799/300000000". Five full fragments cover 262,144,000 bytes
    // and a sixth of 37,856,000 ends the file.
    const std::int64_t sent = std::min(fragmentBytes, session->length - session->offset);
    URLRequest request(URL::URLWithString(session->uploadAddress));
    request.httpMethod = "PUT";
    request.setValue("bytes " + std::to_string(session->offset) + "-" +
                         std::to_string(session->offset + sent - 1) + "/" + std::to_string(session->length),
                     "Content-Range");
    auto self = shared_from_this();
    auto taskIdentifier = std::make_shared<std::uint64_t>(0);
    auto task = session_->uploadTaskWithRequest(
        request, HTTPBody::fromFileRange(session->filePath, session->offset, sent),
        [self, session, sent, taskIdentifier](const std::optional<Data>& data,
                                              const std::optional<HTTPURLResponse>& response,
                                              const std::optional<Error>& error) {
            self->progress_->forget(*taskIdentifier);
            if (error || !response)
                return session->completion(std::nullopt,
                                           odErrorFromTransfer(error.value_or(Error{"No answer"})));
            const std::string body = data ? stringFromData(*data) : "";
            // 202: the range is in and more are expected; 200 or 201: the item is complete.
            if (response->statusCode() != 202)
                return finishWithItem(session->completion, response->statusCode(), body);
            // The service's next expected offset is taken when it names one; otherwise the offset
            // moves past the bytes just sent.
            const auto next = nextExpectedOffset(body).value_or(session->offset + sent);
            // An offset that does not move forward, or one at or past the end, ends the upload
            // with an error instead of sending the same range again.
            if (next <= session->offset || next >= session->length)
                return session->completion(std::nullopt, odMalformedAnswer("an upload range out of order"));
            session->offset = next;
            self->sendUploadFragment(session);
        });
    *taskIdentifier = task->taskIdentifier();
    // Tracking starts at the session's offset, so the shared progress counts bytes from earlier
    // fragments too.
    progress_->track(*taskIdentifier, session->progress, session->offset);
    task->resume();
}

// -- item operations --

void ODClient::addChild(const std::string& parentID, const ODItem& item, ItemCompletion completion) {
    // The new child is sent as the item's JSON, and the answer must carry the created item.
    sendForItem(jsonRequest("POST", itemAddress(parentID) + "/children", item.toJSON()),
                std::move(completion));
}

void ODClient::deleteItem(const std::string& itemID, const std::optional<std::string>& ifMatch,
                          ErrorCompletion completion) {
    URLRequest request(URL::URLWithString(itemAddress(itemID)));
    request.httpMethod = "DELETE";
    // With If-Match the delete happens only when the item still has that tag.
    if (ifMatch) request.setValue(*ifMatch, "If-Match");
    sendRequest(std::move(request),
                [completion](const std::optional<HTTPURLResponse>& response, const std::string& body,
                             const std::optional<ODError>& error) {
                    if (error) return completion(error);
                    if (!isSuccessStatus(response->statusCode()))
                        return completion(odErrorFromAnswer(response->statusCode(), body));
                    // Any success status completes with no error.
                    completion(std::nullopt);
                });
}

void ODClient::updateItem(const std::string& itemID, const ODItem& changes, ItemCompletion completion) {
    sendForItem(jsonRequest("PATCH", itemAddress(itemID), changes.toJSON()), std::move(completion));
}

void ODClient::copyItem(const std::string& itemID, const std::string& name, const ODItemReference& parent,
                        const std::optional<std::string>& conflictBehavior, CopyCompletion completion) {
    std::string address = itemAddress(itemID) + "/copy";
    // The conflict behaviour goes in the query string, percent-encoded.
    if (conflictBehavior)
        address += "?@microsoft.graph.conflictBehavior=" + percentEncoded(*conflictBehavior);
    const nlohmann::json body = {{"parentReference", parent.toJSON()}, {"name", name}};
    sendRequest(
        jsonRequest("POST", address, body),
        [completion](const std::optional<HTTPURLResponse>& response, const std::string& answerBody,
                     const std::optional<ODError>& error) {
            if (error) return completion(std::nullopt, std::nullopt, error);
            if (!isSuccessStatus(response->statusCode()))
                return completion(std::nullopt, std::nullopt,
                                  odErrorFromAnswer(response->statusCode(), answerBody));
            // Copying goes on after the answer; the service names where to ask how far it has come.
            if (response->statusCode() == 202)
                return completion(std::nullopt, response->valueForHTTPHeaderField("Location"), std::nullopt);
            auto item = itemInBody(answerBody);
            if (!item) return completion(std::nullopt, std::nullopt, odMalformedAnswer("no item with an id"));
            completion(std::move(item), std::nullopt, std::nullopt);
        });
}

void ODClient::createLink(const std::string& itemID, const std::string& type,
                          PermissionCompletion completion) {
    sendRequest(jsonRequest("POST", itemAddress(itemID) + "/createLink", {{"type", type}}),
                [completion](const std::optional<HTTPURLResponse>& response, const std::string& body,
                             const std::optional<ODError>& error) {
                    if (error) return completion(std::nullopt, error);
                    if (!isSuccessStatus(response->statusCode()))
                        return completion(std::nullopt, odErrorFromAnswer(response->statusCode(), body));
                    const auto answer = parseStoredObject(body);
                    // An unparsable body, or one ODPermission::fromJSON rejects, is reported as
                    // malformed.
                    auto permission = answer ? ODPermission::fromJSON(*answer) : std::nullopt;
                    if (!permission) return completion(std::nullopt, odMalformedAnswer("no permission"));
                    completion(std::move(permission), std::nullopt);
                });
}

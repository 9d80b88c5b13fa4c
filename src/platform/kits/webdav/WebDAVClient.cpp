#include "platform/kits/webdav/WebDAVClient.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ReplacingUpload.h"
#include "platform/kits/webdav/HTTPAuthenticationChallenge.h"
#include "platform/kits/webdav/WebDAVError.h"
#include "platform/kits/webdav/WebDAVRequestDelegate.h"
#include "platform/net/GivenUpRemoval.h"
#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/HTTPTransferEngine.h"

#include <algorithm>
#include <libxml/parser.h>
#include <limits>
#include <unistd.h>

namespace {

constexpr const char* propfindBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<D:propfind xmlns:D=\"DAV:\"><D:prop>"
    "<D:resourcetype/><D:creationdate/><D:getlastmodified/><D:displayname/>"
    "<D:getcontentlength/><D:getcontenttype/><D:lockdiscovery/><D:supportedlock/>"
    "</D:prop></D:propfind>\n";

std::vector<std::string> authenticateFields(const HTTPURLResponse& response) {
    std::vector<std::string> values;
    for (const auto& [name, value] : response.allHeaderFields().fields()) {
        if (headerNamesEqual(name, "WWW-Authenticate")) values.push_back(value);
    }
    return values;
}

void removeFile(const std::string& path) {
    if (!path.empty()) ::unlink(path.c_str());
}

} // namespace

// Hears one step of a PUT for its continuation.
class WebDAVClient::StepDelegate final : public WebDAVRequestDelegate {
  public:
    using Then = std::function<void(std::optional<Error>, const WebDAVResult*)>;
    explicit StepDelegate(Then then) : then_(std::move(then)) {}
    void requestDidSucceedWithResult(const WebDAVRequest&, const WebDAVResult& result) override {
        then_(std::nullopt, &result);
    }
    void requestDidFailWithError(const WebDAVRequest&, const Error& error) override { then_(error, nullptr); }

  private:
    Then then_;
};

// The names of one folder of a PUT: looked at by PROPFIND (Depth 0), renamed by MOVE and removed by
// DELETE, through the client's queue.
class WebDAVClient::FolderNames final : public ReplacingUpload::FolderNames {
  public:
    FolderNames(std::weak_ptr<WebDAVClient> client, WebDAVPath sibling)
        : client_(std::move(client)), sibling_(std::move(sibling)) {}

    void look(const std::string& name, std::function<void(Result<ReplacingUpload::Holding>)> then) override {
        using ReplacingUpload::Holding;
        step(WebDAVRequest::lookRequest(sibling_.replacingLastSegment(name), {}),
             [then = std::move(then)](std::optional<Error> error, const WebDAVResult* result) {
                 if (error)
                     return then(error->code == 404 ? Result<Holding>(Holding::nothing)
                                                    : Result<Holding>(*error));
                 if (result->entries.empty())
                     return then(Error{"the server did not say what is at the name"});
                 then(result->entries.front().isCollection ? Holding::folder : Holding::file);
             });
    }
    void rename(const std::string& from, const std::string& to, bool overwrite,
                std::function<void(Rename)> then) override {
        step(WebDAVRequest::moveRequest(sibling_.replacingLastSegment(from),
                                        sibling_.replacingLastSegment(to), overwrite, {}),
             [then = std::move(then)](std::optional<Error> error, const WebDAVResult*) {
                 then(error ? renameOf(*error) : Rename::done);
             });
    }
    void renameTwo(const std::string& firstFrom, const std::string& firstTo, const std::string& secondFrom,
                   const std::string& secondTo, std::function<void(Rename, Rename)> then) override {
        // The second MOVE is the next request of this upload, sent as soon as the first is answered.
        rename(firstFrom, firstTo, false,
               [self = shared(), secondFrom, secondTo, then = std::move(then)](Rename first) {
                   if (first != Rename::done) return then(first, Rename::refused);
                   self->rename(secondFrom, secondTo, false,
                                [then](Rename second) { then(Rename::done, second); });
               });
    }
    void remove(const std::string& name, std::function<void(bool)> then) override {
        step(WebDAVRequest::deleteRequest(sibling_.replacingLastSegment(name), {}),
             [then = std::move(then)](std::optional<Error> error, const WebDAVResult*) { then(!error); });
    }

    void setSelf(const std::shared_ptr<FolderNames>& self) { self_ = self; }

  private:
    static Rename renameOf(const Error& error) {
        if (error.code == 403) return Rename::notAllowed;
        // "Method not allowed", "not implemented": no MOVE on this server.
        if (error.code == 405 || error.code == 501) return Rename::unsupported;
        return Rename::refused;
    }
    std::shared_ptr<FolderNames> shared() const { return self_.lock(); }
    void step(std::shared_ptr<WebDAVRequest> request, StepDelegate::Then then) {
        const auto client = client_.lock();
        if (!client) return;
        client->enqueueStep(std::move(request), std::make_shared<StepDelegate>(std::move(then)));
    }

    std::weak_ptr<WebDAVClient> client_;
    WebDAVPath sibling_;
    std::weak_ptr<FolderNames> self_;
};

std::shared_ptr<WebDAVClient::FolderNames> WebDAVClient::folderNamesOf(const WebDAVPath& path) {
    auto names = std::make_shared<FolderNames>(weak_from_this(), path);
    names->setSelf(names);
    return names;
}

std::shared_ptr<WebDAVClient> WebDAVClient::clientWithRootURL(const URL& rootURL, std::string userName,
                                                              std::string password) {
    ASSERT_MAIN_THREAD();
    // Listings are read on other threads; libxml2 is set up once, here, first.
    xmlInitParser();
    return std::shared_ptr<WebDAVClient>(new WebDAVClient(rootURL, std::move(userName), std::move(password)));
}

WebDAVClient::WebDAVClient(URL rootURL, std::string userName, std::string password)
    : rootURL_(std::move(rootURL)), address_(WebDAVServerAddress::addressWithRootURL(rootURL_)),
      authenticator_(std::move(userName), std::move(password)) {}

WebDAVClient::~WebDAVClient() {
    for (const auto& running : running_)
        HTTPTransferEngine::shared().cancel(running.transferIdentifier);
}

void WebDAVClient::enqueueRequest(std::shared_ptr<WebDAVRequest> request) {
    ASSERT_MAIN_THREAD();
    if (!request) return;
    const bool queued = std::find(waiting_.begin(), waiting_.end(), request) != waiting_.end() ||
                        std::any_of(running_.begin(), running_.end(), [&](const RunningRequest& running) {
                            return running.request == request;
                        });
    if (queued || std::find(preparing_.begin(), preparing_.end(), request) != preparing_.end()) return;
    if (request->kind() == WebDAVRequestKind::put) return preparePut(std::move(request));
    waiting_.push_back(std::move(request));
    startWaitingRequests();
}

std::string WebDAVClient::serverKey() const {
    return rootURL_.absoluteString() + " " + authenticator_.userName();
}

void WebDAVClient::preparePut(std::shared_ptr<WebDAVRequest> request) {
    using ReplacingUpload::Holding;
    using Rename = ReplacingUpload::FolderNames::Rename;
    preparing_.push_back(request);
    const auto names = folderNamesOf(request->path());
    const std::string name = request->path().lastSegment();
    // Each answer comes on the main run loop; a request cancelled meanwhile is no longer prepared.
    const auto stillPrepared = [weakClient = weak_from_this(), request]() -> std::shared_ptr<WebDAVClient> {
        auto client = weakClient.lock();
        if (!client) return nullptr;
        const auto found = std::find(client->preparing_.begin(), client->preparing_.end(), request);
        return found == client->preparing_.end() ? nullptr : client;
    };
    const auto decide = [stillPrepared, request, name](bool taken, bool renames) {
        const auto client = stillPrepared();
        if (!client) return;
        std::erase(client->preparing_, request);
        const auto way = ReplacingUpload::wayFor(renames, taken);
        if (way == ReplacingUpload::Way::refused)
            return client->failPut(request, ReplacingUpload::refusalOverTakenName(name));
        client->plans_.emplace_back(request,
                                    PutPlan{way == ReplacingUpload::Way::throughTemporaryName, !taken});
        client->waiting_.push_back(request);
        client->startWaitingRequests();
    };
    names->look(name, [stillPrepared, request, names, name, decide](Result<Holding> holding) {
        const auto client = stillPrepared();
        if (!client) return;
        if (!holding) return client->failPut(request, holding.error());
        if (auto refusal = ReplacingUpload::refusalOfHolding(*holding, name))
            return client->failPut(request, *refusal);
        const bool taken = *holding == Holding::file;
        // A server that refused a move onto a free name in this run takes free names directly.
        if (!taken && ReplacingUpload::renamesRefused(client->serverKey())) return decide(taken, false);
        // Whether the server has MOVE at all, before anything is made: a MOVE of a name that is not there.
        // A refusal says nothing about rights (servers refuse a missing source with 403 too); those are
        // known when the upload's own MOVE is answered.
        names->rename(ReplacingUpload::temporaryName(), ReplacingUpload::temporaryName(), false,
                      [decide, taken](Rename probe) { decide(taken, probe != Rename::unsupported); });
    });
}

void WebDAVClient::failPut(const std::shared_ptr<WebDAVRequest>& request, const Error& error) {
    std::erase(preparing_, request);
    const auto keepAlive = shared_from_this();
    if (auto delegate = request->delegate()) delegate->requestDidFailWithError(*request, error);
}

void WebDAVClient::cancelRequest(const std::shared_ptr<WebDAVRequest>& request) {
    ASSERT_MAIN_THREAD();
    std::erase(preparing_, request);
    std::erase_if(plans_, [&](const auto& plan) { return plan.first == request; });
    std::erase(waiting_, request);
    const auto found = std::find_if(running_.begin(), running_.end(), [&](const RunningRequest& running) {
        return running.request == request;
    });
    if (found == running_.end()) return;
    HTTPTransferEngine::shared().cancel(found->transferIdentifier);
    running_.erase(found);
    startWaitingRequests();
}

void WebDAVClient::cancelAllRequests() {
    ASSERT_MAIN_THREAD();
    preparing_.clear();
    plans_.clear();
    waiting_.clear();
    for (const auto& running : running_)
        HTTPTransferEngine::shared().cancel(running.transferIdentifier);
    running_.clear();
}

void WebDAVClient::startWaitingRequests() {
    while (running_.size() < maximumConcurrentRequests && !waiting_.empty()) {
        running_.push_back({std::move(waiting_.front()), 0, 0, "", false, ListingCount(), std::nullopt});
        waiting_.pop_front();
        const auto& request = running_.back().request;
        if (const auto plan = std::find_if(plans_.begin(), plans_.end(),
                                           [&](const auto& planned) { return planned.first == request; });
            plan != plans_.end()) {
            if (plan->second.throughTemporaryName)
                running_.back().temporaryPath =
                    request->path().replacingLastSegment(ReplacingUpload::temporaryName());
            plans_.erase(plan);
        }
        startAttempt(running_.back(), std::nullopt);
    }
}

void WebDAVClient::startAttempt(RunningRequest& running, std::optional<std::string> authorization) {
    const WebDAVRequest& request = *running.request;
    running.attempt = nextAttempt_++;
    auto handlers = handlersForAttempt(running.attempt);
    const WebDAVPath& path = running.temporaryPath ? *running.temporaryPath : request.path();
    Result<URL> url = address_ ? address_->requestURL(path) : Result<URL>(address_.error());
    if (!url) {
        // Reported later, like every other end.
        RunLoop::main().post([handlers, error = url.error()] {
            handlers.didEnd({std::nullopt, error, {}, "", std::nullopt});
        });
        return;
    }
    running.target = url->absoluteString().substr(address_->origin().size());
    const std::string method = request.method();

    URLRequest urlRequest(*url, URLRequestCachePolicy::reloadIgnoringLocalCacheData, timeoutInterval_);
    urlRequest.httpMethod = method;
    if (!authorization) authorization = authenticator_.authorizationForRequest(method, running.target);
    if (authorization) urlRequest.setValue(*authorization, "Authorization");
    HTTPBody body;
    WebDAVPath listedFolder;
    switch (request.kind()) {
    case WebDAVRequestKind::propfind:
        urlRequest.setValue("1", "Depth");
        urlRequest.setValue("application/xml; charset=utf-8", "Content-Type");
        running.listing.limitAnswer(urlRequest);
        body = HTTPBody::fromData(dataFromString(propfindBody));
        listedFolder = address_->serverPath(request.path());
        break;
    case WebDAVRequestKind::look:
        urlRequest.setValue("0", "Depth");
        urlRequest.setValue("application/xml; charset=utf-8", "Content-Type");
        body = HTTPBody::fromData(dataFromString(propfindBody));
        listedFolder = address_->serverPath(request.path());
        break;
    case WebDAVRequestKind::put:
        body = HTTPBody::fromFile(request.localFilePath());
        handlers.givenUp = removalOfGivenUpPut(path, request.path().lastSegment());
        handlers.givenUpOnRefusal = running.temporaryPath.has_value();
        break;
    case WebDAVRequestKind::move: {
        const auto destination = address_->requestURL(request.destination());
        if (destination) urlRequest.setValue(destination->absoluteString(), "Destination");
        urlRequest.setValue(request.overwrites() ? "T" : "F", "Overwrite");
        break;
    }
    case WebDAVRequestKind::get:
    case WebDAVRequestKind::mkcol:
    case WebDAVRequestKind::remove:
        break;
    }
    auto exchange = std::make_shared<WebDAVExchange>(request, std::move(listedFolder), std::move(handlers));
    HTTPTransferOptions options;
    options.bodyDelivery = exchange->bodyDelivery();
    if (request.kind() == WebDAVRequestKind::get) {
        // A download streams into its file in the folder it lands in, no byte past what was declared:
        // held to the bytes moved per window, not to an end time.
        options.kind = HTTPExchangeKind::fileTransfer;
        options.temporaryDirectory = request.destinationFolder();
        options.declaredBodyBytes = request.declaredBytes();
    }
    options.certificateAuthorityFile = certificateAuthorityFile_;
    options.connectTo = connectTo_;
    running.transferIdentifier = HTTPTransferEngine::shared().start(std::move(urlRequest), std::move(body),
                                                                    options, std::move(exchange));
}

WebDAVExchange::Handlers WebDAVClient::handlersForAttempt(std::uint64_t attempt) {
    std::weak_ptr<WebDAVClient> weakClient = weak_from_this();
    WebDAVExchange::Handlers handlers;
    handlers.didSendBodyData = [weakClient, attempt](std::int64_t total, std::int64_t expected) {
        tellDelegate(weakClient, attempt, [&](WebDAVRequestDelegate& delegate, const WebDAVRequest& request) {
            delegate.requestDidSendBodyData(request, total, expected);
        });
    };
    handlers.didReceiveData = [weakClient, attempt](std::int64_t total, std::int64_t expected) {
        tellDelegate(weakClient, attempt, [&](WebDAVRequestDelegate& delegate, const WebDAVRequest& request) {
            delegate.requestDidReceiveData(request, total, expected);
        });
    };
    handlers.didEnd = [weakClient, attempt](WebDAVExchange::Outcome outcome) {
        if (auto client = weakClient.lock()) {
            client->attemptDidEnd(attempt, std::move(outcome));
        } else {
            removeFile(outcome.downloadedFilePath);
        }
    };
    return handlers;
}

void WebDAVClient::tellDelegate(
    const std::weak_ptr<WebDAVClient>& weakClient, std::uint64_t attempt,
    const std::function<void(WebDAVRequestDelegate&, const WebDAVRequest&)>& call) {
    const auto client = weakClient.lock();
    const RunningRequest* running = client ? client->runningAttempt(attempt) : nullptr;
    if (!running) return;
    const auto request = running->request;
    if (auto delegate = request->delegate()) call(*delegate, *request);
}

WebDAVClient::RunningRequest* WebDAVClient::runningAttempt(std::uint64_t attempt) {
    const auto found = std::find_if(running_.begin(), running_.end(), [&](const RunningRequest& running) {
        return running.attempt == attempt;
    });
    return found == running_.end() ? nullptr : &*found;
}

void WebDAVClient::attemptDidEnd(std::uint64_t attempt, WebDAVExchange::Outcome outcome) {
    RunningRequest* running = runningAttempt(attempt);
    if (!running) { // cancelled meanwhile
        removeFile(outcome.downloadedFilePath);
        return;
    }
    if (outcome.response && outcome.response->statusCode() == 401) {
        if (running->answeredChallenge) {
            outcome.error = webDAVAuthenticationFailedError();
        } else if (answerChallenge(*running, *outcome.response)) {
            return;
        }
    }
    if (running->request->kind() == WebDAVRequestKind::propfind) {
        if (outcome.error) {
            outcome.error = running->listing.answerFailure(std::move(*outcome.error));
        } else if (!running->listing.addEntries(outcome.entries.size())) {
            outcome.error = running->listing.passedError();
            outcome.entries.clear();
        }
    }
    // A listing's hrefs are whole server paths; requests and screens take paths within the root. One
    // outside the root is no entry of the folder listed beneath it.
    std::vector<WebDAVEntry> entries;
    for (auto& entry : outcome.entries) {
        if (auto within = address_->pathWithinRoot(entry.path)) {
            entry.path = std::move(*within);
            entries.push_back(std::move(entry));
        }
    }
    outcome.entries = std::move(entries);
    finish(attempt, std::move(outcome));
}

bool WebDAVClient::answerChallenge(RunningRequest& running, const HTTPURLResponse& response) {
    // Credentials go back only to the server they were meant for, never to where a redirect led.
    if (!address_->isSameOrigin(response.url())) return false;
    const auto challenges = HTTPAuthenticationChallenge::challengesFromFields(authenticateFields(response));
    auto authorization =
        authenticator_.answerChallenges(challenges, running.request->method(), running.target);
    if (!authorization) return false;
    running.answeredChallenge = true;
    startAttempt(running, std::move(authorization));
    return true;
}

void WebDAVClient::finish(std::uint64_t attempt, WebDAVExchange::Outcome outcome) {
    const auto found = std::find_if(running_.begin(), running_.end(), [&](const RunningRequest& running) {
        return running.attempt == attempt;
    });
    const std::shared_ptr<WebDAVRequest> request = std::move(found->request);
    const auto temporaryPath = std::move(found->temporaryPath);
    running_.erase(found);
    // The delegate may enqueue, cancel or let go of this client while it is told.
    const auto keepAlive = shared_from_this();

    std::optional<Error> error = std::move(outcome.error);
    const int status = outcome.response ? outcome.response->statusCode() : 0;
    // A MOVE or DELETE is done only when its status says so (a 207 by every status it holds).
    if (!error && request->kind() == WebDAVRequestKind::move)
        error = failureOfConfirmingAnswer(outcome.response, {201, 204}, outcome.multistatus);
    if (!error && request->kind() == WebDAVRequestKind::remove)
        error = failureOfConfirmingAnswer(outcome.response, {200, 204}, outcome.multistatus);
    if (!error) error = failureOfAnswer(outcome.response);
    if (error) removeFile(std::exchange(outcome.downloadedFilePath, ""));
    if (!error && temporaryPath) {
        commitPut(request, *temporaryPath, status);
        startWaitingRequests();
        return;
    }
    // A step's delegate is the client's own: it goes once it has heard.
    std::shared_ptr<WebDAVRequestDelegate> stepDelegate;
    if (const auto step = std::find_if(steps_.begin(), steps_.end(),
                                       [&](const auto& held) { return held.first == request; });
        step != steps_.end()) {
        stepDelegate = std::move(step->second);
        steps_.erase(step);
    }
    if (auto delegate = request->delegate()) {
        if (error) {
            delegate->requestDidFailWithError(*request, *error);
        } else {
            delegate->requestDidSucceedWithResult(
                *request, WebDAVResult{status, std::move(outcome.entries), outcome.downloadedFilePath});
        }
    }
    removeFile(outcome.downloadedFilePath);
    startWaitingRequests();
}

void WebDAVClient::commitPut(std::shared_ptr<WebDAVRequest> request, WebDAVPath temporaryPath, int status) {
    const WebDAVPath path = request->path();
    const auto names = folderNamesOf(path);
    ReplacingUpload::commit(
        names, temporaryPath.lastSegment(), path.lastSegment(),
        [weakClient = weak_from_this(), names, request = std::move(request),
         temporary = temporaryPath.lastSegment(), status](ReplacingUpload::Ending ending) {
            const auto client = weakClient.lock();
            if (ending.storeDirectly && client) {
                // The name was free and the server would not move onto it: the file goes there directly,
                // and so do this server's later uploads to free names.
                ReplacingUpload::noteRenamesRefused(client->serverKey());
                ReplacingUpload::removeMade(names, temporary,
                                            "the whole upload of " + request->path().lastSegment());
                auto direct =
                    WebDAVRequest::putRequest(request->path(), request->localFilePath(), request->delegate());
                client->plans_.emplace_back(direct, PutPlan{false, true});
                client->waiting_.push_back(std::move(direct));
                client->startWaitingRequests();
                return;
            }
            const auto delegate = request->delegate();
            if (!delegate) return;
            if (ending.failure) {
                delegate->requestDidFailWithError(*request, *ending.failure);
            } else if (ending.storeDirectly) {
                delegate->requestDidFailWithError(*request, Error{"the upload was given up"});
            } else {
                delegate->requestDidSucceedWithResult(*request, WebDAVResult{status, {}, ""});
            }
        });
}

void WebDAVClient::enqueueStep(std::shared_ptr<WebDAVRequest> request,
                               std::shared_ptr<WebDAVRequestDelegate> delegate) {
    // The request holds its delegate weakly: made again with it, and held here until it ends.
    std::shared_ptr<WebDAVRequest> step =
        request->kind() == WebDAVRequestKind::move
            ? WebDAVRequest::moveRequest(request->path(), request->destination(), request->overwrites(),
                                         delegate)
        : request->kind() == WebDAVRequestKind::look
            ? WebDAVRequest::lookRequest(request->path(), delegate)
            : WebDAVRequest::deleteRequest(request->path(), delegate);
    steps_.emplace_back(step, std::move(delegate));
    enqueueRequest(std::move(step));
}

std::function<void()> WebDAVClient::removalOfGivenUpPut(const WebDAVPath& temporaryPath,
                                                        const std::string& uploadName) {
    const auto url = address_->requestURL(temporaryPath);
    if (!url) return {};
    URLRequest removal(*url, URLRequestCachePolicy::reloadIgnoringLocalCacheData, timeoutInterval_);
    removal.httpMethod = "DELETE";
    const std::string target = url->absoluteString().substr(address_->origin().size());
    if (auto authorization = authenticator_.authorizationForRequest("DELETE", target))
        removal.setValue(*authorization, "Authorization");
    HTTPTransferOptions options;
    options.certificateAuthorityFile = certificateAuthorityFile_;
    options.connectTo = connectTo_;
    // From the PUT's start the ending waits (within its bound) for the removal a given-up PUT needs.
    // A DELETE is done on 200 or 204 only, and a 404 says nothing is there (a PUT refused at once made
    // nothing); a file that stays is named to the user.
    auto given = std::make_shared<GivenUpRemoval>(
        std::move(removal), std::move(options), "WebDAV upload", temporaryPath.lastSegment(),
        std::vector<int>{200, 204, 404}, [made = temporaryPath.lastSegment(), uploadName] {
            ReplacingUpload::tellUser("The file " + made + " (part of the upload of " + uploadName +
                                      ") stays on the server");
        });
    return [given] { given->uploadGivenUp(); };
}

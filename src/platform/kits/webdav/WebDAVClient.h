#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/URL.h"
#include "platform/kits/ListingLimit.h"
#include "platform/kits/webdav/WebDAVAuthenticator.h"
#include "platform/kits/webdav/WebDAVExchange.h"
#include "platform/kits/webdav/WebDAVRequest.h"
#include "platform/kits/webdav/WebDAVServerAddress.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A WebDAV client: a queue of requests (WebDAVRequest) for the paths beneath one root address, sent with
// one user name and password through the HTTP core, up to five at once, off the main thread.
//
// What every request gets: the core's rules (TLS peers verified, plain http only to this machine, an idle
// time-out, 60 s unless set); an authentication challenge (Basic or Digest) answered once with the user
// name and password, given up with webDAVAuthenticationFailedCode when the server challenges again; a
// status of 400 or more as a failure whose code is that status. Once a challenge has been answered, later
// requests carry the same credentials from the start; until then a challenged request is sent again whole
// (a PUT's file too), so a first listing settles it cheaply. A PUT leaves at its path the whole file or
// what was there (see WebDAVRequest::putRequest). The credentials go into header fields only, never into
// an address or a console line; the client's only console line tells what became of a given-up PUT's file.
//
// Protocol: main thread only. Make a client, enqueueRequest() any number of requests; each is reported to
// its delegate on the main thread (see WebDAVRequestDelegate), never from within enqueueRequest().
// cancelRequest() and the client's end stop requests without a report; a GET's file is then removed.
class WebDAVClient : public std::enable_shared_from_this<WebDAVClient> {
  public:
    static constexpr std::size_t maximumConcurrentRequests = 5;

    // A root address that cannot be used (not http or https, with a user name, a query) makes a client
    // whose every request fails with URLErrorCode::badURL or unsupportedURL.
    static std::shared_ptr<WebDAVClient> clientWithRootURL(const URL& rootURL, std::string userName,
                                                           std::string password);
    ~WebDAVClient();
    WebDAVClient(const WebDAVClient&) = delete;
    WebDAVClient& operator=(const WebDAVClient&) = delete;

    const URL& rootURL() const { return rootURL_; }
    // How long an exchange may stand still before it fails with URLErrorCode::timedOut; for requests
    // started afterwards.
    void setTimeoutInterval(TimeInterval seconds) { timeoutInterval_ = seconds; }
    TimeInterval timeoutInterval() const { return timeoutInterval_; }
    // A PEM file of certificate authorities to trust instead of the system's ("" for the system's).
    void setCertificateAuthorityFile(std::string path) { certificateAuthorityFile_ = std::move(path); }
    // Where connections go instead of the root's own host and port (HTTPTransferOptions::connectTo).
    void setConnectTo(std::vector<std::string> entries) { connectTo_ = std::move(entries); }

    // Starts the request now when fewer than five run, else when one of them ends. A request already in
    // the queue is not queued again.
    void enqueueRequest(std::shared_ptr<WebDAVRequest> request);
    void cancelRequest(const std::shared_ptr<WebDAVRequest>& request);
    void cancelAllRequests();
    // Requests running and waiting (a PUT also while its path is looked at).
    std::size_t requestCount() const { return running_.size() + waiting_.size() + preparing_.size(); }

  private:
    struct RunningRequest {
        std::shared_ptr<WebDAVRequest> request;
        std::uint64_t attempt = 0;
        std::uint64_t transferIdentifier = 0;
        // The request target of the current attempt (escaped path), which a Digest answer names.
        std::string target;
        bool answeredChallenge = false;
        // A listing's count against the listing cap (its answer's bytes and entries).
        ListingCount listing;
        // A PUT: where its bytes go until they are whole (beside its path).
        std::optional<WebDAVPath> temporaryPath;
    };
    class StepDelegate;
    class FolderNames;
    // How a PUT goes, decided before it is sent.
    struct PutPlan {
        bool throughTemporaryName = false;
        bool nameWasFree = false;
    };

    WebDAVClient(URL rootURL, std::string userName, std::string password);
    void startWaitingRequests();
    void startAttempt(RunningRequest& running, std::optional<std::string> authorization);
    WebDAVExchange::Handlers handlersForAttempt(std::uint64_t attempt);
    // Calls the delegate of that attempt's request, while the client and the attempt are still there.
    static void tellDelegate(const std::weak_ptr<WebDAVClient>& weakClient, std::uint64_t attempt,
                             const std::function<void(WebDAVRequestDelegate&, const WebDAVRequest&)>& call);
    RunningRequest* runningAttempt(std::uint64_t attempt);
    void attemptDidEnd(std::uint64_t attempt, WebDAVExchange::Outcome outcome);
    bool answerChallenge(RunningRequest& running, const HTTPURLResponse& response);
    void finish(std::uint64_t attempt, WebDAVExchange::Outcome outcome);
    // Looks at a PUT's path and asks whether the server moves, then queues it with its plan (or fails it).
    void preparePut(std::shared_ptr<WebDAVRequest> request);
    void failPut(const std::shared_ptr<WebDAVRequest>& request, const Error& error);
    std::shared_ptr<FolderNames> folderNamesOf(const WebDAVPath& path);
    // The server's key for ReplacingUpload::renamesRefused: the root address and the user.
    std::string serverKey() const;
    // A PUT's bytes are whole under its temporary name: they go to its path, then its delegate is told.
    void commitPut(std::shared_ptr<WebDAVRequest> request, WebDAVPath temporaryPath, int status);
    // A request of the client's own (a step of a PUT), whose delegate the client holds until it ends.
    void enqueueStep(std::shared_ptr<WebDAVRequest> request, std::shared_ptr<WebDAVRequestDelegate> delegate);
    // On the core's worker once a PUT was given up: removes what it made, within the ending's bound.
    std::function<void()> removalOfGivenUpPut(const WebDAVPath& temporaryPath, const std::string& uploadName);

    const URL rootURL_;
    const Result<WebDAVServerAddress> address_;
    WebDAVAuthenticator authenticator_;
    TimeInterval timeoutInterval_ = 60;
    std::string certificateAuthorityFile_;
    std::vector<std::string> connectTo_;
    std::vector<std::shared_ptr<WebDAVRequest>> preparing_;
    std::vector<std::pair<std::shared_ptr<WebDAVRequest>, PutPlan>> plans_;
    std::deque<std::shared_ptr<WebDAVRequest>> waiting_;
    std::vector<RunningRequest> running_;
    std::uint64_t nextAttempt_ = 1;
    std::vector<std::pair<std::shared_ptr<WebDAVRequest>, std::shared_ptr<WebDAVRequestDelegate>>> steps_;
};

/*
 * Builds sessions and their tasks, and turns a session's configuration into the core's transfer
 * options. Each task factory hands the new task a shared reference to this session, so a task
 * keeps its session, delegate and queue reachable. A task calls transferOptions when it is
 * resumed. Sessions made without a queue all report on one process-wide serial queue.
 */
#include "platform/net/URLSession.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/Shared.h"

namespace {

// The queue of every session made without one. Serial, so reports of one task come in order; never
// destroyed, so a report may drop the last reference to its session without waiting on itself.
NSOperationQueue& sharedCallbackQueue() {
    // Built once by a lambda; C++ runs a function-local static's initializer exactly once, even
    // when several threads make the first call together.
    static NSOperationQueue* queue = [] {
        auto* made = new NSOperationQueue();
        made->setMaxConcurrentOperationCount(1);
        made->name = "URLSession callback queue";
        return made;
    }();
    return *queue;
}

} // namespace

// A null delegateQueue falls back to the shared serial queue, so delegateQueue_ is never null and
// delegateQueue() dereferences it without a check.
URLSession::URLSession(URLSessionConfiguration configuration,
                       std::shared_ptr<URLSessionTaskDelegate> delegate, NSOperationQueue* delegateQueue)
    : configuration_(std::move(configuration)), delegate_(std::move(delegate)),
      delegateQueue_(delegateQueue ? delegateQueue : &sharedCallbackQueue()) {}

std::shared_ptr<URLSession> URLSession::sharedSession() {
    static Shared<std::shared_ptr<URLSession>> session(
        sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration()));
    return *session;
}

std::shared_ptr<URLSession>
URLSession::sessionWithConfiguration(URLSessionConfiguration configuration,
                                     std::shared_ptr<URLSessionTaskDelegate> delegate,
                                     NSOperationQueue* delegateQueue) {
    // The constructor is private, so std::make_shared cannot reach it, while new inside a member
    // can. The session must be owned by a shared_ptr, because the task factories call
    // shared_from_this.
    return std::shared_ptr<URLSession>(
        new URLSession(std::move(configuration), std::move(delegate), delegateQueue));
}

std::shared_ptr<URLSessionDataTask>
URLSession::dataTaskWithRequest(const URLRequest& request,
                                URLSessionDataTask::CompletionHandler completionHandler) {
    // The request is copied into the task, so later changes to the caller's request do not reach
    // it. The body sent is built from the request itself.
    return std::make_shared<URLSessionDataTask>(shared_from_this(), request, HTTPBody::fromRequest(request),
                                                std::move(completionHandler));
}

std::shared_ptr<URLSessionUploadTask>
URLSession::uploadTaskWithRequest(const URLRequest& request, HTTPBody body,
                                  URLSessionDataTask::CompletionHandler completionHandler) {
    // Unlike a data task, the body comes from the caller. An empty completion handler sends the
    // end to the delegate instead.
    return std::make_shared<URLSessionUploadTask>(shared_from_this(), request, std::move(body),
                                                  std::move(completionHandler));
}

std::shared_ptr<URLSessionDownloadTask>
URLSession::downloadTaskWithRequest(const URLRequest& request,
                                    URLSessionDownloadTask::CompletionHandler completionHandler) {
    return std::make_shared<URLSessionDownloadTask>(
        shared_from_this(), request, HTTPBody::fromRequest(request), std::move(completionHandler));
}

HTTPTransferOptions URLSession::transferOptions(ResponseBodyDelivery delivery) const {
    HTTPTransferOptions options;
    options.bodyDelivery = delivery;
    options.maximumBodyBytes = configuration_.maximumDataTaskBodyBytes;
    options.temporaryDirectory = configuration_.downloadDirectory;
    options.certificateAuthorityFile = configuration_.certificateAuthorityFile;
    return options;
}

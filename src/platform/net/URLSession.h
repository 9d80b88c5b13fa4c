#pragma once

#include "platform/net/HTTPBody.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSessionConfiguration.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/net/URLSessionDownloadDelegate.h"
#include "platform/net/URLSessionDownloadTask.h"
#include "platform/net/URLSessionTaskDelegate.h"
#include "platform/net/URLSessionUploadTask.h"

#include <memory>

class NSOperationQueue;

// Makes tasks that load URLs over the HTTP core (HTTPTransferEngine: redirects, TLS and plain-http rules,
// cookies, idle time-out, rate-limited progress) and reports them on its delegate queue.
//
// Use: make a session (or take sharedSession()), make a task, setTaskDescription if wanted, resume() it.
// Reports come on the delegate queue, one at a time when the queue runs one operation at a time (the main
// queue, or a queue with maxConcurrentOperationCount 1, which callers should give). A session without a
// queue of its own reports on one serial queue that all such sessions share (the shared session's
// "callback queue"). The session keeps its delegate for its whole life; a running task keeps its session.
//
// Threads: every member may be called from any thread.
class URLSession : public std::enable_shared_from_this<URLSession> {
  public:
    static std::shared_ptr<URLSession> sharedSession();
    // delegateQueue must outlive the session's tasks (NSOperationQueue::mainQueue() always does); none
    // means the shared serial queue.
    static std::shared_ptr<URLSession>
    sessionWithConfiguration(URLSessionConfiguration configuration,
                             std::shared_ptr<URLSessionTaskDelegate> delegate = {},
                             NSOperationQueue* delegateQueue = nullptr);

    std::shared_ptr<URLSessionDataTask>
    dataTaskWithRequest(const URLRequest& request, URLSessionDataTask::CompletionHandler completionHandler);
    // uploadTaskWithRequest:fromData: and fromFile: are uploadTaskWithRequest(request,
    // HTTPBody::fromData(bytes)) and (request, HTTPBody::fromFile(path)); a multipart body joins bytes and a
    // file in one HTTPBody.
    std::shared_ptr<URLSessionUploadTask>
    uploadTaskWithRequest(const URLRequest& request, HTTPBody body,
                          URLSessionDataTask::CompletionHandler completionHandler = {});
    std::shared_ptr<URLSessionDownloadTask>
    downloadTaskWithRequest(const URLRequest& request,
                            URLSessionDownloadTask::CompletionHandler completionHandler = {});

    const URLSessionConfiguration& configuration() const { return configuration_; }
    const std::shared_ptr<URLSessionTaskDelegate>& delegate() const { return delegate_; }
    NSOperationQueue& delegateQueue() const { return *delegateQueue_; }

    // The core's options for a task of this session whose body goes there.
    HTTPTransferOptions transferOptions(ResponseBodyDelivery delivery) const;

  private:
    URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionTaskDelegate> delegate,
               NSOperationQueue* delegateQueue);

    const URLSessionConfiguration configuration_;
    const std::shared_ptr<URLSessionTaskDelegate> delegate_;
    NSOperationQueue* const delegateQueue_;
};

#pragma once

#include "platform/net/URLSessionTask.h"

#include <functional>
#include <optional>

// A task whose answer is kept in memory, up to the session's maximumDataTaskBodyBytes, and handed whole to
// its completion handler: data (none after a failure, else the body, maybe empty), the response (when one
// came) and the error (none when the exchange ended normally, whatever the status). Without a completion
// handler (upload tasks may have none) the end goes to the delegate's didCompleteWithError.
class URLSessionDataTask : public URLSessionTask {
  public:
    using CompletionHandler =
        std::function<void(const std::optional<Data>& data, const std::optional<HTTPURLResponse>& response,
                           const std::optional<Error>& error)>;

    // Made by URLSession.
    URLSessionDataTask(std::shared_ptr<URLSession> session, URLRequest request, HTTPBody body,
                       CompletionHandler completionHandler);

  protected:
    void reportEnd(HTTPTransferResult result) override;

  private:
    CompletionHandler completionHandler_;
};

#pragma once

#include "platform/net/HTTPBody.h"
#include "platform/net/HTTPTransferEngine.h"
#include "platform/net/NSURLConnectionDataDelegate.h"
#include "platform/net/URLRequest.h"

#include <cstdint>
#include <memory>
#include <optional>

class GivenUpRemoval;

// One HTTP exchange whose events come to a delegate on the main run loop while the transfer itself runs on
// the HTTP core's worker threads (HTTPTransferEngine: redirects followed, TLS verified, plain http only to
// this machine, the process's cookies when the request handles them (the default), no
// "Expect: 100-continue", the request's time-out, 60 s by default, as an idle time-out, and HTTPStallLimits).
// The request's httpBody is sent. An answer's body of more than HTTPTransferOptions::defaultMaximumBodyBytes
// fails the exchange with URLErrorCode::dataLengthExceedsMaximum, since a delegate keeps what it is handed.
// Any number may run at once.
//
// Protocol (main thread only): connectionWithRequest() starts the exchange at once; the delegate then hears
// the events listed in NSURLConnectionDataDelegate. The connection keeps itself and its delegate until the
// last event. cancel() ends it: no delegate call follows, and the delegate is let go.
class NSURLConnection : public std::enable_shared_from_this<NSURLConnection> {
  public:
    static std::shared_ptr<NSURLConnection>
    connectionWithRequest(const URLRequest& request, std::shared_ptr<NSURLConnectionDataDelegate> delegate);
    // Sends body instead of the request's httpBody. A file transfer's answer is held to the size declared
    // for it (declaredBodyBytes, the answer's length; HTTPTransferOptions::declaredBodyBytes), not to
    // maximumBodyBytes (its delegate writes it away), and to the transfer rule of HTTPStallLimits. An upload
    // given up while the process ends starts givenUp, if any, from the worker.
    static std::shared_ptr<NSURLConnection>
    connectionWithRequest(const URLRequest& request, std::shared_ptr<NSURLConnectionDataDelegate> delegate,
                          HTTPBody body, HTTPExchangeKind kind,
                          std::optional<std::uint64_t> declaredBodyBytes = std::nullopt,
                          std::shared_ptr<GivenUpRemoval> givenUp = nullptr);
    ~NSURLConnection();
    NSURLConnection(const NSURLConnection&) = delete;
    NSURLConnection& operator=(const NSURLConnection&) = delete;

    void cancel();
    const URLRequest& originalRequest() const { return request_; }

  private:
    class Reporter;

    NSURLConnection(URLRequest request, std::shared_ptr<NSURLConnectionDataDelegate> delegate);
    void start(HTTPBody body, HTTPExchangeKind kind, std::optional<std::uint64_t> declaredBodyBytes,
               std::shared_ptr<GivenUpRemoval> givenUp);

    const URLRequest request_;
    // Main thread only; empty once the exchange has ended or was cancelled.
    std::shared_ptr<NSURLConnectionDataDelegate> delegate_;
    std::uint64_t transferIdentifier_ = 0;
};

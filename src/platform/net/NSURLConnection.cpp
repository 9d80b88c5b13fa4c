/*
 * Starts one exchange on the shared HTTPTransferEngine with a Reporter as its observer. The
 * Reporter posts each report to the main run loop, where it reaches the delegate only while
 * delegate_ is still set; cancel() clears delegate_ and asks the engine to end the exchange. The
 * Reporter and each task it posts hold a shared_ptr to the connection, so the connection stays
 * alive as long as any of them does.
 */
#include "platform/net/NSURLConnection.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TerminationRequest.h"
#include "platform/net/GivenUpRemoval.h"
#include "platform/net/HTTPTransferEngine.h"

#include <limits>

// Hands the core's reports to the main run loop, where they reach the delegate unless the connection was
// cancelled; holds the connection until the end.
class NSURLConnection::Reporter final : public HTTPTransferObserver {
  public:
    Reporter(std::shared_ptr<NSURLConnection> connection, std::shared_ptr<GivenUpRemoval> givenUp)
        : connection_(std::move(connection)), givenUp_(std::move(givenUp)) {}

    void transferDidSendBodyData(std::int64_t bytesSent, std::int64_t totalBytesSent,
                                 std::int64_t totalBytesExpectedToSend) override {
        // Figures are captured by value, since the task runs later on the main thread.
        deliver([=](NSURLConnectionDataDelegate& delegate, NSURLConnection& connection) {
            delegate.didSendBodyData(connection, bytesSent, totalBytesSent, totalBytesExpectedToSend);
        });
    }
    void transferDidReceiveResponse(const HTTPURLResponse& response) override {
        deliver([response](NSURLConnectionDataDelegate& delegate, NSURLConnection& connection) {
            delegate.didReceiveResponse(connection, response);
        });
    }
    void transferDidReceiveData(Data bytes) override {
        deliver(
            [bytes = std::move(bytes)](NSURLConnectionDataDelegate& delegate, NSURLConnection& connection) {
                delegate.didReceiveData(connection, bytes);
            });
    }
    void transferDidFinish(HTTPTransferResult result) override {
        // The main run loop that would hear of it no longer runs once the process ends.
        if (result.error && givenUp_ && TerminationRequest::requested()) givenUp_->uploadGivenUp();
        RunLoop::main().post([connection = connection_, error = std::move(result.error)] {
            // The last event: the connection lets its delegate go before telling it.
            auto delegate = std::move(connection->delegate_);
            if (!delegate) return;
            if (error) {
                delegate->didFailWithError(*connection, *error);
            } else {
                delegate->connectionDidFinishLoading(*connection);
            }
        });
    }

  private:
    template <class Event> void deliver(Event event) {
        RunLoop::main().post([connection = connection_, event = std::move(event)] {
            // The delegate is copied into a local shared_ptr, so it stays alive through the call
            // even if the call cancels the connection.
            if (auto delegate = connection->delegate_) event(*delegate, *connection);
        });
    }

    const std::shared_ptr<NSURLConnection> connection_;
    const std::shared_ptr<GivenUpRemoval> givenUp_;
};

NSURLConnection::NSURLConnection(URLRequest request, std::shared_ptr<NSURLConnectionDataDelegate> delegate)
    : request_(std::move(request)), delegate_(std::move(delegate)) {}

NSURLConnection::~NSURLConnection() = default;

std::shared_ptr<NSURLConnection>
NSURLConnection::connectionWithRequest(const URLRequest& request,
                                       std::shared_ptr<NSURLConnectionDataDelegate> delegate) {
    return connectionWithRequest(request, std::move(delegate), HTTPBody::fromRequest(request),
                                 HTTPExchangeKind::answer, std::nullopt);
}

std::shared_ptr<NSURLConnection>
NSURLConnection::connectionWithRequest(const URLRequest& request,
                                       std::shared_ptr<NSURLConnectionDataDelegate> delegate, HTTPBody body,
                                       HTTPExchangeKind kind, std::optional<std::uint64_t> declaredBodyBytes,
                                       std::shared_ptr<GivenUpRemoval> givenUp) {
    ASSERT_MAIN_THREAD();
    // new is used because the constructor is private, out of make_shared's reach.
    std::shared_ptr<NSURLConnection> connection(new NSURLConnection(request, std::move(delegate)));
    // start() calls shared_from_this(), so it can only run once a shared_ptr owns the connection,
    // not from the constructor.
    connection->start(std::move(body), kind, declaredBodyBytes, std::move(givenUp));
    return connection;
}

void NSURLConnection::start(HTTPBody body, HTTPExchangeKind kind,
                            std::optional<std::uint64_t> declaredBodyBytes,
                            std::shared_ptr<GivenUpRemoval> givenUp) {
    HTTPTransferOptions options;
    // Each block of the body goes to the Reporter's transferDidReceiveData as it comes.
    options.bodyDelivery = ResponseBodyDelivery::toObserver;
    options.kind = kind;
    options.declaredBodyBytes = declaredBodyBytes;
    // Only file transfers lift the size cap.
    if (kind == HTTPExchangeKind::fileTransfer)
        options.maximumBodyBytes = std::numeric_limits<std::size_t>::max();
    transferIdentifier_ = HTTPTransferEngine::shared().start(
        request_, std::move(body), options,
        std::make_shared<Reporter>(shared_from_this(), std::move(givenUp)));
}

void NSURLConnection::cancel() {
    ASSERT_MAIN_THREAD();
    // Once delegate_ is empty, after a cancel or after the last event, nothing more is asked of
    // the engine, so a second cancel does nothing.
    if (!delegate_) return;
    delegate_.reset();
    HTTPTransferEngine::shared().cancel(transferIdentifier_);
}

#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"
#include "platform/net/HTTPURLResponse.h"

#include <cstdint>
#include <optional>
#include <string>

// How one exchange ended.
struct HTTPTransferResult {
    // The final response, when its header fields arrived (also when the body failed afterwards).
    std::optional<HTTPURLResponse> response;
    // Why the exchange failed (a URLErrorCode); none when it ended normally, whatever the status.
    std::optional<Error> error;
    // ResponseBodyDelivery::inMemory: the whole body; empty after a failure.
    Data body;
    // ResponseBodyDelivery::toTemporaryFile: the file holding the body, which now belongs to the observer
    // (it removes it when done); "" after a failure, when the file is already gone.
    std::string temporaryFilePath;
};

// What the HTTP core tells about one exchange. Every call comes on the exchange's worker thread, one at a
// time, in this order: didSendBodyData while the body goes out; didReceiveResponse once, when the header
// fields of the final response are in (redirects followed, interim 1xx answers skipped); didReceiveData /
// didWriteData as the body comes in; then didFinish exactly once. Progress is rate-limited: one call of
// each kind per exchange every HTTPTransferEngine::progressInterval at most, besides the figures handed on
// just before the response and just before the end, so the last figures always come. Calls must return
// quickly: they hold up every exchange of the worker.
class HTTPTransferObserver {
  public:
    virtual ~HTTPTransferObserver() = default;
    virtual void transferDidSendBodyData(std::int64_t /*bytesSent*/, std::int64_t /*totalBytesSent*/,
                                         std::int64_t /*totalBytesExpectedToSend*/) {}
    virtual void transferDidReceiveResponse(const HTTPURLResponse&) {}
    // ResponseBodyDelivery::toObserver: the body in the order it came, in blocks under 512 KB.
    virtual void transferDidReceiveData(Data /*bytes*/) {}
    // ResponseBodyDelivery::toTemporaryFile: totalBytesExpectedToWrite is HTTPURLResponse::unknownLength
    // when the server did not announce the length.
    virtual void transferDidWriteData(std::int64_t /*bytesWritten*/, std::int64_t /*totalBytesWritten*/,
                                      std::int64_t /*totalBytesExpectedToWrite*/) {}
    virtual void transferDidFinish(HTTPTransferResult result) = 0;
};

#pragma once

#include "platform/foundation/Result.h"

#include <cstdint>
#include <optional>

class URLSession;
class URLSessionTask;

// What a session tells its delegate about its tasks, on the session's delegate queue, in order:
// didSendBodyData while a body goes out (rate-limited, the last figures always before the end), then
// didCompleteWithError once. URLSession:task:didSendBodyData:totalBytesSent:totalBytesExpectedToSend: is
// didSendBodyData(session, task, bytesSent, totalBytesSent, totalBytesExpectedToSend), and so on.
// A task made with a completion handler reports its end to that handler instead of didCompleteWithError;
// its progress still comes here.
class URLSessionTaskDelegate {
  public:
    virtual ~URLSessionTaskDelegate() = default;
    virtual void didSendBodyData(URLSession&, URLSessionTask&, std::int64_t /*bytesSent*/,
                                 std::int64_t /*totalBytesSent*/, std::int64_t /*totalBytesExpectedToSend*/) {
    }
    // error: none when the exchange ended normally, whatever the HTTP status; the task's response() holds
    // the answer when one came.
    virtual void didCompleteWithError(URLSession&, URLSessionTask&, const std::optional<Error>& /*error*/) {}
};

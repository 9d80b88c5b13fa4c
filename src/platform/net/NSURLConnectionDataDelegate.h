#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"
#include "platform/net/HTTPURLResponse.h"

#include <cstdint>

class NSURLConnection;

// What a connection tells its delegate, on the main run loop, in order: didSendBodyData while the body
// goes out (rate-limited, the last figures always come), didReceiveResponse once the final answer's header
// fields are in (redirects followed), didReceiveData for each block of the body, then exactly one of
// didFailWithError and connectionDidFinishLoading. connection:didReceiveResponse: is
// didReceiveResponse(connection, response), and so on. An HTTP status of 300 or more is not a failure.
class NSURLConnectionDataDelegate {
  public:
    virtual ~NSURLConnectionDataDelegate() = default;
    virtual void didSendBodyData(NSURLConnection&, std::int64_t /*bytesWritten*/,
                                 std::int64_t /*totalBytesWritten*/,
                                 std::int64_t /*totalBytesExpectedToWrite*/) {}
    virtual void didReceiveResponse(NSURLConnection&, const HTTPURLResponse&) {}
    virtual void didReceiveData(NSURLConnection&, const Data&) {}
    virtual void didFailWithError(NSURLConnection&, const Error&) {}
    virtual void connectionDidFinishLoading(NSURLConnection&) {}
};

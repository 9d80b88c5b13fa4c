#pragma once

#include "platform/net/URLSessionDataTask.h"

// A data task that sends the body it was made with (bytes, a file read as it goes, or both) instead of the
// request's httpBody. Its progress goes to the delegate's didSendBodyData.
class URLSessionUploadTask final : public URLSessionDataTask {
  public:
    using URLSessionDataTask::URLSessionDataTask;
};

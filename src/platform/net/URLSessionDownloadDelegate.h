#pragma once

#include "platform/foundation/URL.h"
#include "platform/net/URLSessionTaskDelegate.h"

#include <cstdint>

class URLSessionDownloadTask;

// What a session tells its delegate about download tasks, besides URLSessionTaskDelegate's calls:
// didWriteData as the body arrives (rate-limited; totalBytesExpectedToWrite is
// HTTPURLResponse::unknownLength when the server did not announce it), then, for a download that ended
// normally whatever its status, didFinishDownloadingToURL with the temporary file, then
// didCompleteWithError. The file is removed when didFinishDownloadingToURL returns: move it away inside.
class URLSessionDownloadDelegate : public URLSessionTaskDelegate {
  public:
    virtual void didWriteData(URLSession&, URLSessionDownloadTask&, std::int64_t /*bytesWritten*/,
                              std::int64_t /*totalBytesWritten*/,
                              std::int64_t /*totalBytesExpectedToWrite*/) {}
    virtual void didFinishDownloadingToURL(URLSession&, URLSessionDownloadTask&, const URL& location) = 0;
};

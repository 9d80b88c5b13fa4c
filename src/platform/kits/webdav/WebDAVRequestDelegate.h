#pragma once

#include "platform/foundation/Result.h"
#include "platform/kits/webdav/WebDAVRequest.h"
#include "platform/kits/webdav/WebDAVResult.h"

#include <cstdint>

// Hears about the requests it was given to, on the main thread. Each request ends with exactly one of
// requestDidSucceedWithResult and requestDidFailWithError, unless it was cancelled or its client went away
// first (then nothing more is heard). Progress comes before the end, at most about every 50 ms.
//
// Failures (Error::code): an HTTP status of 400 or more is the code itself (403, 404, 500, ...); a second
// authentication challenge gives webDAVAuthenticationFailedCode; anything else is a URLErrorCode with the
// transport's own text (a certificate that is not trusted: serverCertificateUntrusted or
// secureConnectionFailed; no answer within the time-out: timedOut; a listing that cannot be read:
// badServerResponse; a "." or ".." in the path: badURL).
class WebDAVRequestDelegate {
  public:
    virtual ~WebDAVRequestDelegate() = default;

    virtual void requestDidSucceedWithResult(const WebDAVRequest& request, const WebDAVResult& result) = 0;
    virtual void requestDidFailWithError(const WebDAVRequest& request, const Error& error) = 0;

    // GET: bytes of the body so far, and the length the server announced (-1 when it announced none).
    virtual void requestDidReceiveData(const WebDAVRequest& /*request*/, std::int64_t /*totalBytesReceived*/,
                                       std::int64_t /*totalBytesExpected*/) {}
    // PUT: bytes of the file sent so far, of all.
    virtual void requestDidSendBodyData(const WebDAVRequest& /*request*/, std::int64_t /*totalBytesSent*/,
                                        std::int64_t /*totalBytesExpected*/) {}
};

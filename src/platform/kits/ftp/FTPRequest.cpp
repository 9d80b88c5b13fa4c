#include "platform/kits/ftp/FTPRequest.h"

#include "platform/foundation/TerminationRequest.h"
#include "platform/kits/ftp/FTPLocation.h"
#include "platform/net/HTTPStallLimits.h"

#include <algorithm>
#include <cmath>

int abandonWhenEnding(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return TerminationRequest::abandonsWaitOnServer("FTP transfer") ? 1 : 0;
}

Result<std::unique_ptr<CurlEasy>> makeFTPRequest(const std::string& urlText,
                                                 const FTPCredentials& credentials) {
    if (holdsLineBreakOrNul(credentials.userName) || holdsLineBreakOrNul(credentials.password))
        return Error{"an FTP user name or password may not hold a line break or NUL"};
    auto request = CurlEasy::create();
    if (!request) return request.error();
    CURL* handle = (*request)->get();
    (*request)->setURL(urlText);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, ftpConnectTimeoutSeconds);
    // libcurl measures a stall and a reply's wait in whole seconds, a stall in bytes a second.
    const auto limits = HTTPStallLimits::current();
    curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     std::clamp(std::lround(limits.answerSeconds), 1L, ftpReplyTimeoutSeconds));
    const long window = std::max(1L, std::lround(limits.transferWindowSeconds));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, window);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT,
                     std::max(1L, static_cast<long>((limits.transferMinimumBytes + window - 1) / window)));
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &abandonWhenEnding);
    if (!credentials.userName.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, credentials.userName.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, credentials.password.c_str());
    }
    return request;
}

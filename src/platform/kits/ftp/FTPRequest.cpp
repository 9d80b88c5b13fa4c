#include "platform/kits/ftp/FTPRequest.h"

#include "platform/kits/ftp/FTPLocation.h"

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
    curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, ftpReplyTimeoutSeconds);
    if (!credentials.userName.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, credentials.userName.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, credentials.password.c_str());
    }
    return request;
}

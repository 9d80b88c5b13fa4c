#pragma once

#include "platform/foundation/Result.h"
#include "platform/net/CurlHandles.h"

#include <curl/curl.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One libcurl easy handle of the FTP kit with the command list it was given and its error text, held
// through the owners of CurlHandles.h. Every URL reaches
// libcurl through setURL, which first shows it to the URL observer (tests check that no URL carries
// user information). Used from one thread at a time; copying and moving are deleted (libcurl keeps
// pointers to the error text and the command list).
class CurlEasy {
  public:
    // Starts libcurl first when nothing has (startCurl).
    static Result<std::unique_ptr<CurlEasy>> create();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    CURL* get() const { return handle_.get(); }
    void setURL(const std::string& url);
    // FTP commands sent after the login, before any transfer (CURLOPT_QUOTE).
    void setCommandsAfterLogin(const std::vector<std::string>& commands);

    // The error of a failed transfer: libcurl's text, its detail and the server's last reply code.
    Error errorFor(CURLcode code) const;

  private:
    explicit CurlEasy(CurlEasyHandle handle);
    // Declared before the handle that points to them, so they are freed after it.
    CurlHeaderList commands_;
    char errorText_[CURL_ERROR_SIZE] = {};
    CurlEasyHandle handle_;
};

// Sees every URL handed to libcurl, on the thread that hands it. Returns the observer it replaces; an
// empty observer sees nothing.
using CurlURLObserver = std::function<void(const std::string& url)>;
CurlURLObserver setCurlURLObserver(CurlURLObserver observer);

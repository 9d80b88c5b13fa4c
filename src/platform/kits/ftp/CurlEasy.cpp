#include "platform/kits/ftp/CurlEasy.h"

#include <cstdlib>
#include <mutex>

namespace {

std::mutex observerMutex;
CurlURLObserver& urlObserver() {
    static CurlURLObserver observer;
    return observer;
}

} // namespace

CurlURLObserver setCurlURLObserver(CurlURLObserver observer) {
    std::lock_guard lock(observerMutex);
    return std::exchange(urlObserver(), std::move(observer));
}

Result<std::unique_ptr<CurlEasy>> CurlEasy::create() {
    // libcurl is set up once, before any handle, as it asks.
    static const CURLcode setUp = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (setUp != CURLE_OK) return Error{std::string("libcurl cannot start: ") + curl_easy_strerror(setUp)};
    CURL* handle = curl_easy_init();
    if (!handle) return Error{"libcurl cannot make a transfer handle"};
    return std::unique_ptr<CurlEasy>(new CurlEasy(handle));
}

CurlEasy::CurlEasy(CURL* handle) : handle_(handle) {
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorText_);
}

CurlEasy::~CurlEasy() {
    curl_easy_cleanup(handle_);
    curl_slist_free_all(commands_);
}

void CurlEasy::setURL(const std::string& url) {
    {
        std::lock_guard lock(observerMutex);
        if (urlObserver()) urlObserver()(url);
    }
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
}

void CurlEasy::setCommandsAfterLogin(const std::vector<std::string>& commands) {
    curl_slist_free_all(commands_);
    commands_ = nullptr;
    for (const std::string& command : commands)
        commands_ = curl_slist_append(commands_, command.c_str());
    curl_easy_setopt(handle_, CURLOPT_QUOTE, commands_);
}

Error CurlEasy::errorFor(CURLcode code) const {
    std::string text = curl_easy_strerror(code);
    if (errorText_[0] != '\0') text += std::string(" (") + errorText_ + ")";
    long reply = 0;
    if (curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK && reply != 0)
        text += ", server replied " + std::to_string(reply);
    return Error{text, static_cast<int>(code)};
}

#include "platform/net/CurlEasy.h"

#include "platform/foundation/Shared.h"

#include <cstdlib>
#include <mutex>

namespace {

std::mutex observerMutex;
CurlURLObserver& urlObserver() {
    static Shared<CurlURLObserver> observer;
    return *observer;
}

} // namespace

CurlURLObserver setCurlURLObserver(CurlURLObserver observer) {
    std::lock_guard lock(observerMutex);
    return std::exchange(urlObserver(), std::move(observer));
}

Result<std::unique_ptr<CurlEasy>> CurlEasy::create() {
    if (auto started = startCurl(); !started) return started.error();
    CurlEasyHandle handle(curl_easy_init());
    if (!handle) return Error{"libcurl cannot make a transfer handle"};
    return std::unique_ptr<CurlEasy>(new CurlEasy(std::move(handle)));
}

CurlEasy::CurlEasy(CurlEasyHandle handle) : handle_(std::move(handle)) {
    curl_easy_setopt(handle_.get(), CURLOPT_ERRORBUFFER, errorText_);
}

void CurlEasy::setURL(const std::string& url) {
    {
        std::lock_guard lock(observerMutex);
        if (urlObserver()) urlObserver()(url);
    }
    curl_easy_setopt(handle_.get(), CURLOPT_URL, url.c_str());
}

void CurlEasy::setCommandsAfterLogin(const std::vector<std::string>& commands) {
    curl_easy_setopt(handle_.get(), CURLOPT_QUOTE, nullptr);
    curl_slist* list = nullptr;
    for (const std::string& command : commands) {
        curl_slist* longer = curl_slist_append(list, command.c_str());
        if (!longer) break;
        list = longer;
    }
    commands_.reset(list);
    curl_easy_setopt(handle_.get(), CURLOPT_QUOTE, commands_.get());
}

Error CurlEasy::errorFor(CURLcode code) const {
    std::string text = curl_easy_strerror(code);
    if (errorText_[0] != '\0') text += std::string(" (") + errorText_ + ")";
    long reply = 0;
    if (curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK && reply != 0)
        text += ", server replied " + std::to_string(reply);
    return Error{text, static_cast<int>(code)};
}

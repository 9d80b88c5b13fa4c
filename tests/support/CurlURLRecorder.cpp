#include "support/CurlURLRecorder.h"

#include "platform/net/CurlEasy.h"

CurlURLRecorder::CurlURLRecorder() {
    setCurlURLObserver([this](const std::string& url) {
        std::lock_guard lock(mutex_);
        urls_.push_back(url);
    });
}

CurlURLRecorder::~CurlURLRecorder() {
    setCurlURLObserver({});
}

std::vector<std::string> CurlURLRecorder::urls() const {
    std::lock_guard lock(mutex_);
    return urls_;
}

std::vector<std::string> CurlURLRecorder::urlsWithUserInformation() const {
    std::vector<std::string> found;
    for (const std::string& url : urls()) {
        const auto start = url.find("://");
        const std::size_t authorityStart = start == std::string::npos ? 0 : start + 3;
        const std::string authority =
            url.substr(authorityStart, url.find('/', authorityStart) - authorityStart);
        if (authority.find('@') != std::string::npos) found.push_back(url);
    }
    return found;
}

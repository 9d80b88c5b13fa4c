#pragma once

#include <mutex>
#include <string>
#include <vector>

// Records every URL handed to libcurl while it exists, from any thread.
class CurlURLRecorder {
  public:
    CurlURLRecorder();
    ~CurlURLRecorder();
    CurlURLRecorder(const CurlURLRecorder&) = delete;
    CurlURLRecorder& operator=(const CurlURLRecorder&) = delete;

    std::vector<std::string> urls() const;
    // The recorded URLs whose authority holds user information ("user@" or "user:password@").
    std::vector<std::string> urlsWithUserInformation() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> urls_;
};

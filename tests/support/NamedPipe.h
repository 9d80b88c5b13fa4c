#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// A FIFO made at path, for checks that the code never waits on one. Should the code open it and wait for a
// writer anyway, this opens the writing end after a few seconds, so the test ends and fails instead of
// hanging for good.
class NamedPipe {
  public:
    explicit NamedPipe(std::string path);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

  private:
    std::string path_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread rescuer_;
};

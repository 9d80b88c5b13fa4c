#include "support/NamedPipe.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

NamedPipe::NamedPipe(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
    rescuer_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        if (finished_.wait_for(lock, std::chrono::seconds(3), [this] { return done_; })) return;
        // A reader is waiting (or will be soon): let it go by opening and closing the writing end.
        while (!finished_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; })) {
            const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
                return;
            }
        }
    });
}

NamedPipe::~NamedPipe() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    finished_.notify_all();
    rescuer_.join();
}

#pragma once

#include "platform/foundation/RunLoop.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/cloud/FakeBoxService.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A value that a completion hands over from any thread, and whether it came on the main thread.
template <class Value> class Awaited {
  public:
    void set(Value value);
    // Runs the main loop until the value has come (bounded); false when it did not.
    bool wait(double seconds = 10);
    Value value() const {
        std::lock_guard lock(mutex_);
        return *value_;
    }
    int count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }
    bool cameOnMainThread() const {
        std::lock_guard lock(mutex_);
        return onMainThread_;
    }

  private:
    mutable std::mutex mutex_;
    std::optional<Value> value_;
    int count_ = 0;
    bool onMainThread_ = false;
};

// A test against the fake Box service: an empty data folder, the fake started and the application's Box
// settings (base addresses and client values) pointing at it, console lines captured.
class BoxServiceTest : public DataFolderTest {
  protected:
    void SetUp() override;

    // Signs the test user in without the sheet: a fresh pair from the fake, stored where sign-in stores it.
    FakeBoxTokenPair signIn();
    // Runs the main loop until the predicate holds (bounded); false when it did not.
    static bool waitUntil(const std::function<bool()>& predicate, double seconds = 10);
    // Every console line, joined, for leak checks.
    std::string consoleText() const;
    // The Preferences.json file's text, "" when there is none.
    std::string preferencesText() const;

    FakeBoxService fake;
    ConsoleCapture console;

  private:
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> settings_;
};

// Answers the sign-in sheet's address as a browser would (the sign-in driver); the callback address.
std::string browseSignInAddress(const std::string& address);
// The address of the last "Sign in at ADDRESS" line.
std::optional<std::string> printedSignInAddress(const ConsoleCapture& console);

template <class Value> void Awaited<Value>::set(Value value) {
    {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
        ++count_;
        onMainThread_ = RunLoop::main().isMainThread();
    }
    RunLoop::main().post([] {}); // wakes a wait at once
}

template <class Value> bool Awaited<Value>::wait(double seconds) {
    return RunLoop::main().runUntil(
        [this] {
            std::lock_guard lock(mutex_);
            return value_.has_value();
        },
        seconds);
}

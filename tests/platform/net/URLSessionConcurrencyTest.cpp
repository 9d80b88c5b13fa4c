#include "HTTPCoreTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "support/TemporaryFolder.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

namespace {

// What each task ended with, written from the session's callback queue and read by the test.
class Outcomes {
  public:
    void record(int key, bool matched, std::optional<Error> error) {
        std::lock_guard lock(mutex_);
        ++reports_[key];
        matched_[key] = matched;
        if (error) errors_[key] = *error;
        ++ended_;
    }
    int ended() const { return ended_.load(); }
    void expectEveryTaskEndedOnce(int count, const std::function<bool(int)>& mayBeCancelled) const {
        std::lock_guard lock(mutex_);
        ASSERT_EQ(static_cast<int>(reports_.size()), count);
        for (const auto& [key, reports] : reports_) {
            EXPECT_EQ(reports, 1) << "task " << key;
            const auto error = errors_.find(key);
            if (error == errors_.end()) {
                EXPECT_TRUE(matched_.at(key)) << "task " << key << " brought the wrong bytes";
            } else {
                EXPECT_TRUE(mayBeCancelled(key) && hasURLErrorCode(error->second, URLErrorCode::cancelled))
                    << "task " << key << ": " << error->second.localizedDescription;
            }
        }
    }

  private:
    mutable std::mutex mutex_;
    std::map<int, int> reports_;
    std::map<int, bool> matched_;
    std::map<int, Error> errors_;
    std::atomic<int> ended_{0};
};

TEST(URLSessionConcurrencyTest, ManyTasksFromManyThreadsEachEndOnceWithTheirOwnBytes) {
    LocalHTTPServer server;
    addTestRoutes(server);
    server.start();
    TemporaryFolder folder;
    constexpr int threadCount = 4;
    constexpr int tasksPerThread = 9;
    for (int index = 0; index < threadCount * tasksPerThread; ++index) {
        const Data bytes = patternBytes(20000 + index * 997, index);
        std::ofstream(folder.file(std::to_string(index)), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto session = URLSession::sharedSession();
    Outcomes outcomes;
    // Every third task of a thread is cancelled from another thread right after it starts.
    const auto isCancelled = [](int key) { return key % 3 == 2; };

    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([&, thread] {
            for (int slot = 0; slot < tasksPerThread; ++slot) {
                const int key = thread * tasksPerThread + slot;
                std::shared_ptr<URLSessionTask> task;
                switch (slot % 3) {
                case 0: {
                    const std::size_t size = 1000 + key * 311;
                    task = session->dataTaskWithRequest(
                        requestFor(server.baseURL() + "/bytes/" + std::to_string(size)),
                        [&outcomes, key, size](const auto& data, const auto&, const auto& error) {
                            outcomes.record(key, data && *data == patternBytes(size), error);
                        });
                    break;
                }
                case 1: {
                    const std::string path = folder.file(std::to_string(key));
                    task = session->uploadTaskWithRequest(
                        requestFor(server.baseURL() + "/echo/" + std::to_string(key), "POST"),
                        HTTPBody::fromFile(path),
                        [&outcomes, key, path](const auto& data, const auto&, const auto& error) {
                            outcomes.record(key, data && *data == dataFromString(readTextFile(path)), error);
                        });
                    break;
                }
                default: {
                    const std::size_t size = 5000 + key * 131;
                    task = session->downloadTaskWithRequest(
                        requestFor(server.baseURL() + "/bytes/" + std::to_string(size)),
                        [&outcomes, key, size](const auto& location, const auto&, const auto& error) {
                            outcomes.record(key,
                                            location && dataFromString(readTextFile(location->path())) ==
                                                            patternBytes(size),
                                            error);
                        });
                    std::thread([task] { task->cancel(); }).detach();
                    break;
                }
                }
                task->resume();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return outcomes.ended() >= threadCount * tasksPerThread; }, 60.0));
    outcomes.expectEveryTaskEndedOnce(threadCount * tasksPerThread, isCancelled);
}

TEST(URLSessionConcurrencyTest, ResumeAndCancelRacingOnOneTaskEndItOnce) {
    LocalHTTPServer server;
    addTestRoutes(server);
    server.start();
    Outcomes outcomes;
    constexpr int taskCount = 20;
    for (int key = 0; key < taskCount; ++key) {
        auto task = URLSession::sharedSession()->dataTaskWithRequest(
            requestFor(server.baseURL() + "/bytes/100"),
            [&outcomes, key](const auto& data, const auto&, const auto& error) {
                outcomes.record(key, data && *data == patternBytes(100), error);
            });
        std::thread resumer([task] { task->resume(); });
        std::thread canceller([task] { task->cancel(); });
        resumer.join();
        canceller.join();
    }
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return outcomes.ended() >= taskCount; }, 30.0));
    outcomes.expectEveryTaskEndedOnce(taskCount, [](int) { return true; });
}

} // namespace

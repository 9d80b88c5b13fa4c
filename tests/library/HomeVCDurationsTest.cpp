#include "library/HomeScreenTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "platform/foundation/RunLoop.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Notices anyone opening a FIFO for reading, and lets them go at once (they read its end), so a test
// can tell that nothing opened it without hanging when something did.
class FifoWatcher {
  public:
    explicit FifoWatcher(std::string path) : path_(std::move(path)) {
        watcher_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!stop_) {
                // Opening the writing end without blocking succeeds only while a reader waits on it.
                const int descriptor = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (descriptor >= 0) {
                    opened_ = true;
                    ::close(descriptor);
                }
                stopped_.wait_for(lock, std::chrono::milliseconds(5));
            }
        });
    }
    ~FifoWatcher() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        watcher_.join();
    }
    bool opened() const { return opened_; }

  private:
    std::string path_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::atomic<bool> opened_ = false;
    std::thread watcher_;
};

// Ends the test program with a message when the test has not finished in time: a screen stuck reading a
// file that never ends would otherwise hang it for good.
class HangWatchdog {
  public:
    explicit HangWatchdog(std::chrono::seconds limit) {
        watchdog_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
                std::fprintf(stderr, "the home screen hung on a file that never ends\n");
                std::_Exit(1);
            }
        });
    }
    ~HangWatchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_all();
        watchdog_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread watchdog_;
};

TEST_F(HomeScreenTest, FilesThatCannotBeMeasuredGetRowsWithoutDurationAndAreNeverOpenedOnTheMainThread) {
    writeSilentWav(local("interview.wav"), 3);
    ASSERT_EQ(::mkfifo(local("pipe.mp3").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", local("zero.mp3"));
    // A big file that is no audio at all (sparse, so it costs no disk).
    writeTextFile(local("noise.mp3"), "");
    std::filesystem::resize_file(local("noise.mp3"), 16 << 20);
    // Gigabytes of zeros after a real recording or alone, a header asking for gigabytes, dates past 2262 and
    // before 1970: each is listed, and measured or not in moments (the watchdog), with no memory to speak of.
    commandOutput(std::string("bash '") + QUORVANE_ODD_MEDIA_FILES + "' '" + documents() + "'");
    FifoWatcher fifo(local("pipe.mp3"));
    HangWatchdog watchdog(std::chrono::seconds(30));

    show();
    home->sortOptionSelected(SortCriteria::name);
    const std::vector<std::string> titles = titlesOfSection();
    EXPECT_EQ(titles, (std::vector<std::string>{"Huge chunk", "interview", "noise", "pipe", "Sparse tail",
                                                "Year 1901", "Year 2400", "zero", "Zeros"}));
    const auto rowOf = [&](const std::string& title) {
        return static_cast<int>(std::find(titles.begin(), titles.end(), title) - titles.begin());
    };
    const std::vector<std::pair<std::string, std::string>> measured{{"interview", "00:03 sec"},
                                                                    {"Sparse tail", "00:02 sec"},
                                                                    {"Year 1901", "00:02 sec"},
                                                                    {"Year 2400", "00:02 sec"}};
    for (const auto& [title, duration] : measured)
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return detailOfRow(rowOf(title)).find(duration) != std::string::npos; }, 10))
            << title << "'s duration arrives and its row is drawn again: " << detailOfRow(rowOf(title));
    for (const std::string title : {"Huge chunk", "pipe", "zero", "Zeros"})
        EXPECT_NE(detailOfRow(rowOf(title)).find("|  00:00 sec |"), std::string::npos)
            << detailOfRow(rowOf(title));
    EXPECT_FALSE(fifo.opened()) << "nothing opened the FIFO";
    struct rusage usage {};
    ASSERT_EQ(::getrusage(RUSAGE_SELF, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 1 << 20) << "kilobytes at most: a file's header asked for gigabytes";
}

} // namespace

/*
 * Tests RecordingDurations with MeasureProbe in place of a real decoder. durationOf answers at
 * once from what is known and otherwise starts a measurement off the main thread;
 * onDurationMeasured announces each finished path. settledDuration joins the two by running the
 * main run loop until a new announcement arrives. The tests check which files get measured, that
 * the main thread never measures, and that a result is kept until the file changes.
 */
#include "library/RecordingDurations.h"
#include "library/LibraryTestSupport.h"
#include "platform/foundation/RunLoop.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

// Stands in for the decoder: says how long a file is by its size, and notes which files it was asked
// to open and whether any of that happened on the main thread.
class MeasureProbe {
  public:
    // The duration is the file's byte count, and a .txt path fails like a file with no audio
    // stream. Every call is logged under the mutex, because measurements run on background threads
    // while the test reads the log from the main thread.
    RecordingDurations::Measure measure() {
        return [this](const std::string& path) -> Result<double> {
            std::lock_guard lock(mutex_);
            opened_.push_back(path);
            openedOnMainThread_ = openedOnMainThread_ || RunLoop::main().isMainThread();
            if (path.ends_with(".txt")) return Error{"No audio stream in " + path};
            return static_cast<double>(std::filesystem::file_size(path));
        };
    }
    std::vector<std::string> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    bool openedOnMainThread() const {
        std::lock_guard lock(mutex_);
        return openedOnMainThread_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
    bool openedOnMainThread_ = false;
};

class RecordingDurationsTest : public testing::Test {
  protected:
    std::shared_ptr<RecordingDurations> makeDurations() {
        auto durations = std::make_shared<RecordingDurations>(probe.measure());
        durations->onDurationMeasured = [this](const std::string& path) { announced.push_back(path); };
        return durations;
    }
    // Looks the file up until its measurement has come back (or there is none to wait for).
    std::optional<double> settledDuration(RecordingDurations& durations, const std::string& path) {
        // The announcement count is taken before the lookup, because the lookup itself may start
        // the measurement that the wait then watches for. If no announcement comes within five
        // seconds, the second lookup returns the same empty answer.
        const auto before = announced.size();
        if (auto known = durations.durationOf(path)) return known;
        RunLoop::main().runUntil([&] { return announced.size() > before; }, 5);
        return durations.durationOf(path);
    }

    TemporaryFolder folder;
    MeasureProbe probe;
    std::vector<std::string> announced;
};

TEST_F(RecordingDurationsTest, OnlyRegularFilesAreMeasuredAndNeverOnTheMainThread) {
    writeFileOfSize(folder.file("take.mp3"), 7);
    writeFileOfSize(folder.file("notes.txt"), 3);
    // A pipe, a link to /dev/zero, a folder and a missing path must never reach the measure
    // function; a link to a regular file is measured.
    ASSERT_EQ(::mkfifo(folder.file("pipe.mp3").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder.file("zero.mp3"));
    std::filesystem::create_symlink(folder.file("take.mp3"), folder.file("link.mp3"));
    std::filesystem::create_directory(folder.file("Talks"));
    auto durations = makeDurations();

    EXPECT_FALSE(durations->durationOf(folder.file("take.mp3"))) << "not known until measured";
    EXPECT_EQ(settledDuration(*durations, folder.file("take.mp3")), 7.0);
    EXPECT_EQ(settledDuration(*durations, folder.file("link.mp3")), 7.0) << "a link to a file is measured";
    // notes.txt is measured, but its failure leaves the duration unknown while the path is still
    // announced, which is why announced equals opened.
    EXPECT_EQ(settledDuration(*durations, folder.file("notes.txt")), std::nullopt);
    for (auto name : {"pipe.mp3", "zero.mp3", "Talks", "missing.mp3"})
        EXPECT_EQ(durations->durationOf(folder.file(name)), std::nullopt) << name;
    RunLoop::main().runPending();
    // The order follows the settledDuration calls, each waiting for its own measurement before the
    // next lookup.
    EXPECT_EQ(probe.opened(), (std::vector<std::string>{folder.file("take.mp3"), folder.file("link.mp3"),
                                                        folder.file("notes.txt")}));
    EXPECT_FALSE(probe.openedOnMainThread());
    EXPECT_EQ(announced, probe.opened());
}

TEST_F(RecordingDurationsTest, RemembersEachFileUntilItChanges) {
    writeFileOfSize(folder.file("take.mp3"), 7);
    auto durations = makeDurations();
    // Three lookups before the result returns still give a single measurement, so a pending
    // measurement is not started twice.
    for (int look = 0; look < 3; ++look)
        durations->durationOf(folder.file("take.mp3"));
    EXPECT_EQ(settledDuration(*durations, folder.file("take.mp3")), 7.0);
    EXPECT_EQ(durations->durationOf(folder.file("take.mp3")), 7.0);
    EXPECT_EQ(probe.opened().size(), 1u) << "one measurement, however often it is asked for";

    // A file changed on disk is measured again: 12 bytes gives 12.0 and a second call to the
    // probe.
    writeFileOfSize(folder.file("take.mp3"), 12); // a continued recording grows
    EXPECT_EQ(settledDuration(*durations, folder.file("take.mp3")), 12.0);
    EXPECT_EQ(probe.opened().size(), 2u);
}

} // namespace

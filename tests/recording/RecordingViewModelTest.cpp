#include "recording/RecordingViewModel.h"

#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "recording/Mp3Encoder.h"
#include "recording/Mp3Probe.h"
#include "recording/Mp3RecordingFile.h"
#include "shared/SettingsKeys.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/ManualTime.h"
#include "support/http/TextPattern.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class RecordingViewModelTest : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        model->onElapsedTimeChanged = [this](const std::string& text) { clockTexts.push_back(text); };
        model->onFileNameChanged = [this](const std::string& name) { names.push_back(name); };
        model->onSaveCompleted = [this] { events.push_back("saved"); };
        model->onError = [this](const std::string& message) { events.push_back("error: " + message); };
    }
    void write(const std::string& path, const std::string& contents) {
        std::ofstream(path, std::ios::binary) << contents;
    }
    // The file to record, once a continued one has been read.
    std::string reserve() {
        bool ready = false;
        const std::string path =
            model->reserveRecordingFile([&](const std::string&, double) { ready = true; });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return ready; }, 10));
        return path;
    }

    ManualTime time;
    std::shared_ptr<RecordingViewModel> model = std::make_shared<RecordingViewModel>();
    std::vector<std::string> clockTexts;
    std::vector<std::string> names;
    std::vector<std::string> events;
};

TEST_F(RecordingViewModelTest, TheClockCountsWholeSecondsFromTheSessionsStart) {
    model->startSession(documents() + "/new.mp3");
    EXPECT_EQ(names, std::vector<std::string>{"new.mp3"});
    EXPECT_TRUE(clockTexts.empty());
    time.advance(1);
    EXPECT_EQ(clockTexts.back(), "00:00:01");
    time.advance(64);
    EXPECT_EQ(clockTexts.back(), "00:01:05");
    time.advance(3600 - 65);
    EXPECT_EQ(clockTexts.back(), "01:00:00");
    EXPECT_EQ(clockTexts.size(), 3600u);
}

TEST_F(RecordingViewModelTest, StoppingAndRestartingTheClockCountsOn) {
    model->startSession(documents() + "/new.mp3");
    time.advance(2);
    model->stopTimer();
    time.advance(10);
    EXPECT_EQ(clockTexts.back(), "00:00:02");
    model->startTimer();
    time.advance(1);
    EXPECT_EQ(clockTexts.back(), "00:00:03");
}

// Ten stretches of 0.35 s are 3.5 s recorded: the clock shows 3 seconds, not the 0 whole seconds of each.
TEST_F(RecordingViewModelTest, ShortStretchesAddUpToTheTimeRecorded) {
    model->startSession(documents() + "/new.mp3");
    for (int stretch = 0; stretch < 10; ++stretch) {
        if (stretch > 0) model->startTimer();
        time.advance(0.35);
        model->stopTimer();
        time.advance(1);
    }
    EXPECT_EQ(model->secondStart, 3);
    EXPECT_EQ(clockTexts, (std::vector<std::string>{"00:00:01", "00:00:02", "00:00:03"}));
}

// Stopped for 6 s (Ctrl-Z, then fg) 2.5 s into a recording, when nothing is captured: the tick or pause that
// comes after counts up to when the tick was due, whether the signal handler (which may run on another
// thread) counted the continuation before it or only after it; the clock never shows the stopped time. A
// main thread busy as long counts on (capture went on), from the tick after.
TEST_F(RecordingViewModelTest, TheClockDoesNotCountWhileTheProcessIsStopped) {
    enum class Continuation { countedFirst, countedAfter, none };
    struct Case {
        const char* name;
        bool pause; // the overdue tick is overtaken by a pause and a resume
        Continuation continuation;
        // Shown by the tick that came late (none for a pause), and by the tick one second after.
        const char* late;
        const char* next;
    };
    const Case cases[] = {
        {"tick, counted first", false, Continuation::countedFirst, "00:00:03", "00:00:04"},
        {"tick, counted after", false, Continuation::countedAfter, "00:00:03", "00:00:04"},
        {"tick, busy", false, Continuation::none, "00:00:03", "00:00:09"},
        {"pause, counted first", true, Continuation::countedFirst, nullptr, "00:00:04"},
        {"pause, counted after", true, Continuation::countedAfter, nullptr, "00:00:04"},
        {"pause, busy", true, Continuation::none, nullptr, "00:00:09"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        clockTexts.clear();
        model->startSession(documents() + "/new.mp3");
        time.advance(2.5);
        ASSERT_EQ(clockTexts.back(), "00:00:02");
        time.jump(6);
        if (item.continuation == Continuation::countedFirst) std::raise(SIGCONT);
        if (item.pause) {
            model->stopTimer();
        } else {
            RunLoop::main().runPending();
            EXPECT_EQ(clockTexts.back(), item.late);
        }
        if (item.continuation == Continuation::countedAfter) std::raise(SIGCONT);
        if (item.pause) model->startTimer();
        time.advance(1);
        EXPECT_EQ(clockTexts.back(), item.next);
        time.advance(1);
        model->stopTimer();
    }

    // Two stops in a row, each counted after its tick: each is left out.
    clockTexts.clear();
    model->startSession(documents() + "/new.mp3");
    for (int stop = 0; stop < 2; ++stop) {
        time.advance(0.5);
        time.jump(6);
        RunLoop::main().runPending();
        std::raise(SIGCONT);
    }
    time.advance(1);
    EXPECT_EQ(clockTexts.back(), "00:00:03");
}

TEST_F(RecordingViewModelTest, AContinuedRecordingsClockStartsAtItsWholeSeconds) {
    const std::string path = documents() + "/talk.mp3";
    makeAudioFile(path, "0.3*sin(2*PI*330*t)", 65.7, 16000, 1, "-c:a libmp3lame");
    model->isContRecord = true;
    model->contFileName = path;
    EXPECT_EQ(model->continuedFileSeconds(), 65);
    double duration = 0;
    const std::string reserved =
        model->reserveRecordingFile([&](const std::string&, double seconds) { duration = seconds; });
    EXPECT_EQ(reserved, path);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return duration > 0; }, 10));
    EXPECT_NEAR(duration, 65.7, 0.1);
    model->startSession(path);
    EXPECT_EQ(clockTexts, std::vector<std::string>{"00:01:05"}) << "the length shows from the start";
    time.advance(1);
    EXPECT_EQ(clockTexts.back(), "00:01:06");
}

TEST_F(RecordingViewModelTest, AFileWhoseLengthCannotBeReadCountsFromZero) {
    const std::string path = documents() + "/notes.mp3";
    write(path, "not sound");
    model->isContRecord = true;
    model->contFileName = path;
    EXPECT_EQ(model->continuedFileSeconds(), 0);
    EXPECT_TRUE(std::isnan(model->continuedFileDuration()));
    model->contFileName = "";
    EXPECT_EQ(model->continuedFileSeconds(), 0);
}

// The name is only a wish until the engine's first frame: nothing is made in the documents folder yet, so
// nothing empty is ever listed.
TEST_F(RecordingViewModelTest, ANewRecordingIsNamedAfterTheDateAndTimeAndNotMadeYet) {
    const std::string path = reserve();
    EXPECT_TRUE(TextPattern(R"(\d\d_\d\d_\d{4}_\d\d_\d\d_\d\d\.mp3)").matches(lastPathComponent(path)))
        << path;
    EXPECT_EQ(stringByDeletingLastPathComponent(path), documents());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Two starts in one second, or a clock set back, meet a name that is taken: the new recording wishes for
// the next number instead of being appended to the older one.
TEST_F(RecordingViewModelTest, ANewRecordingNeverWishesForATakenName) {
    NSDateFormatter formatter;
    formatter.dateFormat = "dd_MM_yyyy_HH_mm_ss";
    const auto now = std::chrono::system_clock::now();
    std::vector<std::string> taken;
    for (int second = 0; second < 3; ++second) {
        const std::string stem = formatter.stringFromDate(now + std::chrono::seconds(second));
        taken.push_back(stem);
        write(documents() + "/" + stem + ".mp3", "older recording");
    }
    const std::string path = reserve();
    const std::string name = lastPathComponent(path);
    EXPECT_TRUE(std::any_of(taken.begin(), taken.end(), [&](const auto& stem) {
        return name == stem + "_1.mp3";
    })) << name;
    EXPECT_FALSE(std::filesystem::exists(path));
    for (const auto& stem : taken) {
        std::ifstream older(documents() + "/" + stem + ".mp3");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "older recording");
    }
}

TEST_F(RecordingViewModelTest, OnlyARegularMp3FileCanBeContinued) {
    write(documents() + "/a.mp3", "x");
    write(documents() + "/b.MP3", "x");
    write(documents() + "/c.m4a", "x");
    write(documents() + "/d", "x");
    std::filesystem::create_directory(documents() + "/folder.mp3");
    std::filesystem::create_symlink(documents() + "/a.mp3", documents() + "/link.mp3");
    struct Case {
        std::string name;
        bool continuable;
    };
    for (const auto& entry :
         {Case{"a.mp3", true}, Case{"b.MP3", true}, Case{"c.m4a", false}, Case{"d", false},
          Case{"folder.mp3", false}, Case{"link.mp3", false}, Case{"missing.mp3", false}}) {
        EXPECT_EQ(RecordingViewModel::isContinuable(documents() + "/" + entry.name), entry.continuable)
            << entry.name;
    }
}

TEST_F(RecordingViewModelTest, SavingWithoutICloudSyncCompletesAtOnce) {
    model->startSession(reserve());
    model->save(std::nullopt, [this] { events.push_back("completion"); });
    EXPECT_EQ(events, (std::vector<std::string>{"saved", "completion"}));
}

TEST_F(RecordingViewModelTest, SavingWithICloudSyncCopiesTheFileIntoTheContainer) {
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    const std::string path = documents() + "/take.mp3";
    write(path, "recorded bytes");
    model->startSession(path);
    bool completed = false;
    model->save(std::nullopt, [&] { completed = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return completed; }, 10));
    EXPECT_EQ(events, std::vector<std::string>{"saved"});
    EXPECT_EQ(fileBytes(TestDataFolderEnvironment::home() + "/iCloud/take.mp3"), fileBytes(path));
}

TEST_F(RecordingViewModelTest, AFileThatCannotBeReadForTheCopyIsReportedAndNotSaved) {
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    model->startSession(documents() + "/gone.mp3");
    model->save(std::nullopt, [this] { events.push_back("completion"); });
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].rfind("error: Failed to read recorded file: ", 0), 0u) << events[0];
    EXPECT_EQ(events[1], "completion");
}

// Another program puts a file of its own at the recording's name before it is saved: no copy is made of
// that file, and the save says why. So for a new recording and for one continued.
TEST_F(RecordingViewModelTest, SavingCopiesOnlyTheFileTheVisitRecordedInto) {
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    for (const bool continued : {false, true}) {
        SCOPED_TRACE(continued ? "continued" : "new");
        events.clear();
        model = std::make_shared<RecordingViewModel>();
        model->onSaveCompleted = [this] { events.push_back("saved"); };
        model->onError = [this](const std::string& message) { events.push_back("error: " + message); };
        std::string path = documents() + "/earlier.mp3";
        if (continued) {
            write(path, "earlier bytes");
            model->isContRecord = true;
            model->contFileName = path;
            model->startSession(reserve());
        } else {
            path = reserve();
            model->startSession(path);
            write(path, "the recording");
            auto made = IdentifiedFile::open(path);
            ASSERT_TRUE(made);
            model->recordedInto(*made);
        }
        std::filesystem::rename(path, path + ".moved");
        write(path, "another program's");
        bool completed = false;
        model->save(std::nullopt, [&] { completed = true; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return completed; }, 10));
        const std::string name = lastPathComponent(path);
        EXPECT_EQ(events, std::vector<std::string>{"error: Failed to read recorded file: " + name +
                                                   " was replaced by another file while it was being " +
                                                   (continued ? "continued" : "recorded") +
                                                   "; that file is left as it is"});
        EXPECT_FALSE(std::filesystem::exists(TestDataFolderEnvironment::home() + "/iCloud/" + name));
    }
}

TEST_F(RecordingViewModelTest, ARecordingTheEngineFailedToWriteIsReportedAndNotSaved) {
    model->startSession(reserve());
    model->save(Error{"Cannot write /x.mp3: No space left on device"},
                [this] { events.push_back("completion"); });
    EXPECT_EQ(events,
              (std::vector<std::string>{
                  "error: Failed to write the recording: Cannot write /x.mp3: No space left on device",
                  "completion"}));
}

// What stands under the wished-for name before the engine made the file is someone else's: a discard
// removes only the file the engine made.
TEST_F(RecordingViewModelTest, DiscardingANewRecordingRemovesOnlyTheFileItMade) {
    const std::string path = reserve();
    model->startSession(path);
    write(path, "another program's");
    model->discard();
    EXPECT_TRUE(std::filesystem::exists(path));
    model->startSession(path);
    auto made = IdentifiedFile::open(path);
    ASSERT_TRUE(made);
    model->recordedInto(*made);
    model->discard();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(model->elapsedTimer);
    time.advance(2);
    EXPECT_TRUE(clockTexts.empty());
}

// Another program moves the new recording away, deletes it or puts a file of its own at its name: a
// discard leaves whatever stands there, and the recording moved away, as they are, and says so.
TEST_F(RecordingViewModelTest, DiscardingANewRecordingTakenAwayLeavesWhatStandsAtItsName) {
    const struct {
        std::string name;
        bool replaced, moved;
        std::string line;
    } cases[] = {
        {"moved away and replaced", true, true,
         "was replaced by another file while it was being recorded; that file is left as it is"},
        {"deleted and replaced", true, false,
         "was replaced by another file while it was being recorded; that file is left as it is"},
        {"moved away", false, true, "was moved away while it was being recorded; nothing was removed"},
        {"deleted", false, false, "was deleted while it was being recorded; nothing was removed"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ConsoleCapture console;
        model = std::make_shared<RecordingViewModel>();
        const std::string path = reserve();
        model->startSession(path);
        write(path, "the recording");
        auto made = IdentifiedFile::open(path);
        ASSERT_TRUE(made);
        model->recordedInto(*made);
        const std::string movedTo = documents() + "/moved.mp3";
        if (item.moved)
            std::filesystem::rename(path, movedTo);
        else
            std::filesystem::remove(path);
        if (item.replaced) write(path, "another program's");
        model->discard();
        EXPECT_TRUE(console.contains(lastPathComponent(path) + " " + item.line));
        const auto contents = [](const std::string& file) {
            const auto bytes = fileBytes(file);
            return std::string(bytes.begin(), bytes.end());
        };
        if (item.replaced) {
            EXPECT_EQ(contents(path), "another program's");
        }
        if (item.moved) {
            EXPECT_EQ(contents(movedTo), "the recording");
        }
        std::filesystem::remove(path);
        std::filesystem::remove(movedTo);
    }
}

TEST_F(RecordingViewModelTest, DiscardingAContinuationCutsTheFileBackToWhatItWas) {
    const std::string path = documents() + "/earlier.mp3";
    write(path, "earlier bytes");
    model->isContRecord = true;
    model->contFileName = path;
    model->startSession(reserve());
    std::ofstream(path, std::ios::app | std::ios::binary) << " and a further stream";
    model->discard();
    std::ifstream restored(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(restored), {}), "earlier bytes");
}

// A continuation moves the ID3v1 tag behind the new stream and rewrites the Info header's counts; a cancel
// puts every byte back.
TEST_F(RecordingViewModelTest, DiscardingAContinuationOfAnImportedFilePutsItsHeaderAndTagBack) {
    const std::string path = documents() + "/imported.mp3";
    const std::string wav = documents() + "/imported.wav";
    makeAudioFile(wav, "0.3*sin(2*PI*330*t)", 2, 44100, 1);
    commandOutput("lame --quiet -b 128 --tt Talk --id3v1-only '" + wav + "' '" + path + "'");
    const auto earlier = fileBytes(path);
    model->isContRecord = true;
    model->contFileName = path;
    model->startSession(reserve());

    auto file = Mp3RecordingFile::open(path);
    ASSERT_TRUE(file);
    auto encoder = Mp3Encoder::make(Mp3EncoderSettings{}.continuing(*(*file)->streamFormat()));
    ASSERT_TRUE(encoder);
    const std::vector<std::int16_t> silence(16000);
    ASSERT_TRUE((*file)->append(*(*encoder)->encode(silence)));
    ASSERT_TRUE((*file)->append(*(*encoder)->flush()));
    ASSERT_TRUE((*file)->finish());
    ASSERT_NE(fileBytes(path), earlier);

    model->discard();
    EXPECT_EQ(fileBytes(path), earlier);
}

TEST_F(RecordingViewModelTest, DiscardingWithoutAFileOnlyStopsTheClock) {
    model->startTimer();
    model->discard();
    EXPECT_FALSE(model->elapsedTimer);
}

TEST_F(RecordingViewModelTest, AClosedScreensModelHearsNoMoreTicks) {
    model->startSession(documents() + "/new.mp3");
    std::weak_ptr<RecordingViewModel> gone = model;
    model.reset();
    EXPECT_TRUE(gone.expired());
    time.advance(2);
    EXPECT_TRUE(clockTexts.empty());
}

} // namespace

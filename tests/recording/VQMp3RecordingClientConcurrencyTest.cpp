#include "recording/FileSizeLimit.h"
#include "recording/ImportedMp3.h"
#include "recording/Mp3Probe.h"
#include "recording/SyncedFiles.h"
#include "recording/TestCaptureSources.h"
#include "recording/VQMp3RecordingClient.h"
#include "recording/VQQuorvaneWrapper.h"

#include "platform/audio/ToneCaptureSource.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>

namespace {

// LAME's encoder delay and the frame length of MPEG-2 layer III, in samples. Without the info frame a
// decoder cannot trim them, so a stream decodes to the captured frames, then the delay, then padding.
constexpr std::size_t encoderDelay = 576;
constexpr std::size_t frameLength = 576;

// Every byte of the 16 kHz file belongs to a whole frame.
bool endsOnAWholeFrame(const std::string& path) {
    const auto bitRates = frameBitRates(path);
    const double frameBytes = std::accumulate(bitRates.begin(), bitRates.end(), 0.0,
                                              [](double sum, int bitRate) { return sum + bitRate * 4.5; });
    return frameBytes == static_cast<double>(std::filesystem::file_size(path));
}

AudioCaptureSourceFactory endlessFastTone() {
    return [](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
        return std::unique_ptr<AudioCaptureSource>(
            new ToneCaptureSource(440, sampleRate, CapturePace::asFastAsPossible));
    };
}

class VQMp3RecordingClientConcurrencyTest : public DataFolderTest {
  protected:
    void TearDown() override { client.stop(); }

    // Records a tone of exactly `frames` frames as one segment.
    void recordTone(std::uint64_t frames) {
        auto produced = std::make_shared<std::atomic<std::uint64_t>>(0);
        useInput(finiteToneFactory(frames, produced));
        ASSERT_TRUE(client.start());
        // The source wakes nothing, so the wait polls; it ends within one poll of the source's end.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return produced->load() == frames; }, 30));
        client.pause();
    }

    VQMp3RecordingClient client;
};

TEST_F(VQMp3RecordingClientConcurrencyTest, AToneRecordingDecodesToTheSameLengthAndPitchAt16kHz) {
    const std::string path = documents() + "/tone.mp3";
    client.setCurrentMp3File(path);
    recordTone(3 * testSampleRate);
    EXPECT_FALSE(client.lastError());

    const auto decoded = decodeWithFFmpeg(path);
    EXPECT_EQ(decoded.sampleRate, testSampleRate);
    const std::size_t captured = 3 * testSampleRate;
    ASSERT_GE(decoded.monoFrames.size(), captured + encoderDelay);
    EXPECT_LT(decoded.monoFrames.size() - captured - encoderDelay, 2 * frameLength);
    // The middle two seconds, away from the stream's ramp in and out.
    const std::vector<std::int16_t> middle(decoded.monoFrames.begin() + testSampleRate / 2,
                                           decoded.monoFrames.begin() + testSampleRate * 5 / 2);
    EXPECT_NEAR(frequencyOf(middle, testSampleRate), 440, 1);
}

// A file whose frames change their bit rate without an Info header is misread: ffprobe takes the first
// frame's rate for the whole file. A continuation keeps the file's own.
TEST_F(VQMp3RecordingClientConcurrencyTest, ContinuingAppendsASecondStreamAtTheFilesOwnBitRate) {
    const std::string path = documents() + "/continued.mp3";
    client.setCurrentMp3File(path);
    NSUserDefaults::standardUserDefaults().setInteger(64, "AudioBitRate");
    recordTone(testSampleRate);
    const auto firstStream = fileBytes(path);
    ASSERT_FALSE(firstStream.empty());

    NSUserDefaults::standardUserDefaults().setInteger(128, "AudioBitRate");
    recordTone(testSampleRate / 2);
    const auto both = fileBytes(path);
    ASSERT_GT(both.size(), firstStream.size());
    EXPECT_TRUE(std::equal(firstStream.begin(), firstStream.end(), both.begin()));

    const auto bitRates = frameBitRates(path);
    EXPECT_TRUE(std::all_of(bitRates.begin(), bitRates.end(),
                            [](int testSampleRate) { return testSampleRate == 64; }));
    const auto decoded = decodeWithFFmpeg(path);
    EXPECT_GE(decoded.monoFrames.size(), 3 * testSampleRate / 2 + 2 * encoderDelay);
    EXPECT_NEAR(ffprobeDuration(path), static_cast<double>(decoded.monoFrames.size()) / testSampleRate, 0.05);
}

// A continued file keeps its own rate and channels, its ID3v1 tag stays at the end and its Info/Xing
// header counts the frames that follow: independent checkers read it whole and at its true length.
TEST_F(VQMp3RecordingClientConcurrencyTest, AContinuedFileKeepsItsFormatItsTagAndATrueLength) {
    struct Case {
        std::string name;
        std::function<std::string(const std::string& path)> make;
        bool hasTag;
    };
    const Case cases[] = {
        {"an imported 44.1 kHz one-channel file with an Info header and an ID3v1 tag",
         [](const std::string& path) {
             return makeImportedMp3(path, 44100, 1, "-b 128 --tt Talk --ta Me --id3v1-only");
         },
         true},
        {"an imported 48 kHz two-channel file with an Info header",
         [](const std::string& path) { return makeImportedMp3(path, 48000, 2, "-b 160 -m j"); }, false},
        {"a one-channel recording continued after the setting changed to two channels",
         [this](const std::string& path) {
             NSUserDefaults::standardUserDefaults().setInteger(1, "AudioInputChannel");
             client.setCurrentMp3File(path);
             recordTone(3 * testSampleRate);
             NSUserDefaults::standardUserDefaults().setInteger(2, "AudioInputChannel");
             return path;
         },
         false},
    };
    int fileNumber = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string path = item.make(documents() + "/file" + std::to_string(++fileNumber) + ".mp3");
        const auto earlier = fileBytes(path);
        const StreamFormat format = ffprobeFormat(path);
        const double earlierSeconds = ffprobeDuration(path);
        ASSERT_EQ(mp3ValidatorComplaints(path), "");

        client.continueFileAt(path);
        recordTone(testSampleRate);
        EXPECT_FALSE(client.lastError());

        EXPECT_EQ(mp3ValidatorComplaints(path), "");
        const StreamFormat continued = ffprobeFormat(path);
        EXPECT_EQ(continued.sampleRate, format.sampleRate);
        EXPECT_EQ(continued.channels, format.channels);
        // One second more, with the new stream's encoder delay and padding.
        const double seconds = ffprobeDuration(path);
        EXPECT_GE(seconds, earlierSeconds + 1 - 0.01);
        EXPECT_LE(seconds, earlierSeconds + 1 + 0.15);
        EXPECT_NEAR(lameDecodedSeconds(path), seconds, 0.1);
        const auto decoded = decodeWithFFmpeg(path);
        EXPECT_NEAR(static_cast<double>(decoded.monoFrames.size()) / decoded.sampleRate, seconds, 0.1);
        if (item.hasTag) {
            const auto now = fileBytes(path);
            ASSERT_GT(now.size(), 128u);
            EXPECT_TRUE(std::equal(earlier.end() - 128, earlier.end(), now.end() - 128)) << "the tag is last";
        }
    }
}

TEST_F(VQMp3RecordingClientConcurrencyTest, AFileThatCannotSafelyBeContinuedIsRefusedAndLeftAsItWas) {
    struct Case {
        std::string name;
        std::function<void(const std::string& path)> make;
        std::string reason;
    };
    const Case cases[] = {
        {"no MP3 audio", [](const std::string& path) { std::ofstream(path) << "notes, not sound"; },
         "does not begin with MP3 audio"},
        {"an MPEG layer II file",
         [](const std::string& path) {
             makeAudioFile(path, "0.3*sin(2*PI*330*t)", 1, 44100, 1, "-c:a mp2 -f mp2");
         },
         "it is MPEG layer II audio, not MP3"},
        {"an APE tag at the end",
         [](const std::string& path) {
             makeImportedMp3(path, 44100, 1, "-b 128");
             std::ofstream(path, std::ios::app | std::ios::binary) << "APETAGEX" << std::string(24, '\0');
         },
         "ends in a tag"},
    };
    useInput(endlessFastTone());
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string path = documents() + "/refused.mp3";
        item.make(path);
        const auto earlier = fileBytes(path);
        client.continueFileAt(path);
        auto started = client.start();
        ASSERT_FALSE(started);
        EXPECT_NE(started.error().localizedDescription.find("\"refused.mp3\" cannot be continued: "),
                  std::string::npos)
            << started.error().localizedDescription;
        EXPECT_NE(started.error().localizedDescription.find(item.reason), std::string::npos)
            << started.error().localizedDescription;
        EXPECT_FALSE(client.recorder().isRecording());
        EXPECT_EQ(fileBytes(path), earlier);
        std::filesystem::remove(path);
    }
}

TEST_F(VQMp3RecordingClientConcurrencyTest, StopWhileCapturingLeavesACompleteDecodableFile) {
    const std::string path = documents() + "/stopped.mp3";
    client.setCurrentMp3File(path);
    useInput(endlessFastTone());
    ASSERT_TRUE(client.start());
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0; }, 30));
    client.stop();
    EXPECT_FALSE(client.lastError());
    EXPECT_EQ(client.recorder().recordQueue()->count(), 0u);

    // Every byte belongs to a whole frame, and the frames decode.
    EXPECT_TRUE(endsOnAWholeFrame(path));
    EXPECT_FALSE(decodeWithFFmpeg(path).monoFrames.empty());
}

// Nothing starts when the file or the input cannot be opened, and the reason names the recording, not the
// folders it lies in.
TEST_F(VQMp3RecordingClientConcurrencyTest, AStartThatCannotOpenItsFileOrItsInputFailsAndNothingRuns) {
    useInput(endlessFastTone());
    client.setCurrentMp3File("/nonexistent-folder/recording.mp3");
    auto started = client.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().localizedDescription,
              "Cannot open recording.mp3 for writing: No such file or directory");
    EXPECT_FALSE(client.recorder().isRecording());

    const std::string path = documents() + "/no-input.mp3";
    useInput(missingInputFactory());
    client.setCurrentMp3File(path);
    ASSERT_FALSE(client.start());
    EXPECT_FALSE(client.recorder().isRecording());
    EXPECT_FALSE(std::filesystem::exists(path)) << "a new recording's file is made by its first frame";

    useInput(endlessFastTone());
    client.setCurrentMp3File(documents() + "/good.mp3");
    recordTone(testSampleRate / 2);
    EXPECT_FALSE(client.lastError());
}

TEST_F(VQMp3RecordingClientConcurrencyTest, WithoutAPathTheFileIsNamedAfterTheSecondsSince1970) {
    const auto before =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    recordTone(testSampleRate / 2);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(documents()))
        if (entry.is_regular_file()) names.push_back(entry.path().filename());
    ASSERT_EQ(names.size(), 1u);
    const std::string& name = names.front();
    EXPECT_GE(std::stoll(name), before);
    EXPECT_LE(std::stoll(name), before + 5);
    EXPECT_EQ(name.substr(name.size() - 4), ".mp3");
    EXPECT_GT(std::filesystem::file_size(documents() + "/" + name), 0u);
}

// A disk that fills while recording is reported as it happens, not at the next pause; what was written
// stays, ending on a whole frame.
TEST_F(VQMp3RecordingClientConcurrencyTest, AWriteThatFailsIsPublishedAtOnceAndTheFileEndsOnAWholeFrame) {
    ConsoleCapture console;
    std::vector<std::string> published;
    bool publishedOnMainThread = false;
    client.onError = [&](const Error& error) {
        published.push_back(error.localizedDescription);
        publishedOnMainThread = RunLoop::main().isMainThread();
    };
    const std::string path = documents() + "/full.mp3";
    client.setCurrentMp3File(path);
    useInput(endlessFastTone());
    {
        FileSizeLimit diskFull(20000);
        ASSERT_TRUE(client.start());
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !published.empty(); }, 30));
        EXPECT_TRUE(client.recorder().isRecording());
        client.pause();
    }
    RunLoop::main().runPending();
    ASSERT_TRUE(client.lastError());
    EXPECT_EQ(published, std::vector<std::string>{client.lastError()->localizedDescription});
    EXPECT_EQ(client.lastError()->localizedDescription.rfind("Cannot write full.mp3: ", 0), 0u)
        << client.lastError()->localizedDescription;
    EXPECT_TRUE(publishedOnMainThread);
    EXPECT_LE(std::filesystem::file_size(path), 20000u);
    EXPECT_GT(std::filesystem::file_size(path), 10000u);
    EXPECT_TRUE(endsOnAWholeFrame(path));
    EXPECT_EQ(mp3ValidatorComplaints(path), "");
}

// A power loss after a pause or a stop loses nothing that was recorded: the whole file is on the disk
// before they return.
TEST_F(VQMp3RecordingClientConcurrencyTest, PauseAndStopPutTheWholeFileOnTheDiskBeforeTheyReturn) {
    enum class Ending { pause, stop };
    for (Ending ending : {Ending::pause, Ending::stop}) {
        const std::string path = documents() + (ending == Ending::pause ? "/paused.mp3" : "/stopped.mp3");
        client.setCurrentMp3File(path);
        useInput(endlessFastTone());
        ASSERT_TRUE(client.start());
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0; }, 30));
        forgetSyncedFiles();
        if (ending == Ending::pause)
            client.pause();
        else
            client.stop();
        const auto syncs = syncsOf(path);
        ASSERT_EQ(syncs.size(), 1u) << path;
        EXPECT_EQ(syncs[0].size, std::filesystem::file_size(path));
    }
}

// Paused, another program moves the recording away, deletes it or puts a file of its own, or a link, at its
// name: the next segment goes into no other file, follows no link, nor makes a new file there, and says what
// became of it. So for a new recording and for one continued.
TEST_F(VQMp3RecordingClientConcurrencyTest, ASegmentAfterAPauseGoesOnlyIntoTheFileTheVisitRecordedInto) {
    enum class AtTheName { nothing, file, link, danglingLink };
    const struct {
        std::string name;
        bool continued, moved;
        AtTheName put;
        std::string says;
    } cases[] = {
        {"new, moved away and replaced", false, true, AtTheName::file,
         "was replaced by another file while it was being recorded; that file is left as it is"},
        {"new, deleted", false, false, AtTheName::nothing, "was deleted while it was being recorded"},
        {"new, moved away and a link to it put there", false, true, AtTheName::link,
         "was replaced by another file while it was being recorded; that file is left as it is"},
        {"continued, moved away", true, true, AtTheName::nothing,
         "was moved away while it was being recorded"},
        {"continued, deleted and replaced", true, false, AtTheName::file,
         "was replaced by another file while it was being recorded; that file is left as it is"},
        {"continued, deleted and a dangling link put there", true, false, AtTheName::danglingLink,
         "was replaced by another file while it was being recorded; that file is left as it is"},
    };
    int number = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string path = documents() + "/visit" + std::to_string(++number) + ".mp3";
        const std::string target = documents() + "/target" + std::to_string(number) + ".mp3";
        if (item.continued) {
            makeImportedMp3(path, testSampleRate, 1, "-b 32");
            client.continueFileAt(path);
        } else {
            client.setCurrentMp3File(path);
        }
        recordTone(testSampleRate / 2);
        ASSERT_TRUE(std::filesystem::exists(path));
        const std::string movedTo = documents() + "/moved" + std::to_string(number) + ".mp3";
        if (item.moved)
            std::filesystem::rename(path, movedTo);
        else
            std::filesystem::remove(path);
        if (item.put == AtTheName::file) std::ofstream(path) << "another program's";
        if (item.put == AtTheName::link) std::filesystem::create_symlink(movedTo, path);
        if (item.put == AtTheName::danglingLink) std::filesystem::create_symlink(target, path);
        const auto otherBefore = item.put == AtTheName::file ? fileBytes(path) : std::vector<std::uint8_t>{};
        const auto movedBefore = item.moved ? fileBytes(movedTo) : std::vector<std::uint8_t>{};

        useInput(endlessFastTone());
        auto started = client.start();
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().localizedDescription,
                  "visit" + std::to_string(number) + ".mp3 " + item.says);
        EXPECT_FALSE(client.recorder().isRecording());
        bool refused = false;
        client.startWhenOpen([&](Result<void> outcome) { refused = !outcome.ok(); });
        EXPECT_TRUE(refused);
        EXPECT_FALSE(client.recorder().isRecording());
        if (item.put == AtTheName::file) {
            EXPECT_EQ(fileBytes(path), otherBefore);
        } else if (item.put == AtTheName::nothing) {
            EXPECT_FALSE(std::filesystem::exists(path)) << "nothing new at its name";
        } else {
            EXPECT_TRUE(std::filesystem::is_symlink(path));
        }
        EXPECT_FALSE(std::filesystem::exists(target)) << "nothing made where a dangling link leads";
        if (item.moved) {
            EXPECT_EQ(fileBytes(movedTo), movedBefore);
        }
        client.stop();
    }
}

// A new recording paused before its tenth frame has no file yet: whatever another program then puts at its
// name (a file, a link to one, a dangling link) is left as it is, and the next segment starts the recording's
// own file at a free name beside it.
TEST_F(VQMp3RecordingClientConcurrencyTest, ANewRecordingPausedBeforeItsTenthFrameResumesIntoAFileOfItsOwn) {
    enum class AtTheName { file, link, danglingLink };
    const struct {
        std::string name;
        AtTheName put;
    } cases[] = {{"another file", AtTheName::file},
                 {"a link to another file", AtTheName::link},
                 {"a dangling link", AtTheName::danglingLink}};
    int number = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string stem = documents() + "/early" + std::to_string(++number);
        const std::string path = stem + ".mp3";
        const std::string other = documents() + "/other" + std::to_string(number) + ".mp3";
        makeImportedMp3(other, testSampleRate, 1, "-b 32");
        const auto otherBefore = fileBytes(other);
        client.setCurrentMp3File(path);
        recordTone(frameLength);
        ASSERT_FALSE(client.lastSegmentWroteFrames()) << "paused before the tenth frame";
        ASSERT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
        const std::string target = documents() + "/target" + std::to_string(number) + ".mp3";
        if (item.put == AtTheName::file) std::filesystem::copy_file(other, path);
        if (item.put == AtTheName::link) std::filesystem::create_symlink(other, path);
        if (item.put == AtTheName::danglingLink) std::filesystem::create_symlink(target, path);
        const auto atTheName = std::filesystem::symlink_status(path).type();

        recordTone(testSampleRate);
        EXPECT_FALSE(client.lastError());
        ASSERT_TRUE(client.lastSegmentWroteFrames());
        ASSERT_TRUE(client.recordedFile());
        EXPECT_EQ(client.recordedFile()->path(), stem + "_1.mp3");
        EXPECT_EQ(mp3ValidatorComplaints(stem + "_1.mp3"), "");
        // A second, with the stream's encoder delay and padding.
        EXPECT_NEAR(ffprobeDuration(stem + "_1.mp3"), 1.1, 0.15);
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), atTheName);
        if (item.put == AtTheName::file) {
            EXPECT_EQ(fileBytes(path), otherBefore);
        }
        EXPECT_EQ(fileBytes(other), otherBefore);
        EXPECT_FALSE(std::filesystem::exists(target)) << "nothing made where a dangling link leads";
        client.stop();
    }
}

TEST_F(VQMp3RecordingClientConcurrencyTest, PauseOrStopWhileIdleChangesNothing) {
    const std::string path = documents() + "/idle.mp3";
    client.setCurrentMp3File(path);
    client.pause();
    client.stop();
    EXPECT_FALSE(std::filesystem::exists(path));
    recordTone(testSampleRate / 2);
    const auto recorded = fileBytes(path);
    client.pause();
    client.stop();
    EXPECT_EQ(fileBytes(path), recorded);
}

TEST_F(VQMp3RecordingClientConcurrencyTest, HundredStartPauseCyclesMakeOneDecodableFile) {
    const std::string path = documents() + "/cycles.mp3";
    client.setCurrentMp3File(path);
    recordTone(testSampleRate / 2);
    std::uintmax_t size = std::filesystem::file_size(path);
    for (int cycle = 0; cycle < 100; ++cycle) {
        // Most segments pause at once, with whatever sound they got, often none on a busy machine; every
        // tenth records a short tone whole, so the file surely joins many streams.
        const bool toned = cycle % 10 == 0;
        if (toned) {
            recordTone(frameLength);
            ASSERT_FALSE(HasFatalFailure()) << "cycle " << cycle;
        } else {
            useInput(endlessFastTone());
            ASSERT_TRUE(client.start());
            client.pause();
        }
        ASSERT_FALSE(client.lastError());
        // Each segment adds one whole stream, or nothing when it got no sound before the pause.
        const auto grown = std::filesystem::file_size(path);
        if (toned) {
            EXPECT_GT(grown, size) << "cycle " << cycle;
        } else {
            EXPECT_GE(grown, size) << "cycle " << cycle;
        }
        size = grown;
    }
    EXPECT_TRUE(endsOnAWholeFrame(path));
    EXPECT_EQ(mp3ValidatorComplaints(path), "");
    EXPECT_FALSE(decodeWithFFmpeg(path).monoFrames.empty());
}

TEST_F(VQMp3RecordingClientConcurrencyTest, TheLevelFacadeReadsTheFloorWhileTheSharedClientIsIdle) {
    EXPECT_EQ(VQQuorvaneWrapper::shared().getAveragePower(), -160.0f);
}

} // namespace

#include "platform/audio/AudioQueueInput.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/FileCaptureSource.h"
#include "platform/audio/ToneCaptureSource.h"
#include "platform/foundation/RunLoop.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

constexpr std::uint32_t bufferBytes = 3200;

AudioStreamBasicDescription monoFormat() {
    AudioStreamBasicDescription format;
    format.sampleRate = testSampleRate;
    format.formatID = kAudioFormatLinearPCM;
    format.formatFlags = audioFormatFlagIsSignedInteger | audioFormatFlagIsPacked;
    format.bitsPerChannel = 16;
    format.framesPerPacket = 1;
    format.channelsPerFrame = 1;
    format.bytesPerFrame = format.bytesPerPacket = 2;
    return format;
}

void useActiveRecordingInput(AudioCaptureSourceFactory factory) {
    auto& session = AudioSession::sharedInstance();
    session.setActive(true);
    session.setCategory(AudioSessionCategory::recordAudio);
    session.setInputSourceFactory(std::move(factory));
}

AudioCaptureSourceFactory fastTone() {
    return [](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
        return std::unique_ptr<AudioCaptureSource>(
            new ToneCaptureSource(440, sampleRate, CapturePace::asFastAsPossible));
    };
}

// The fast tone, counting the frames read from it and the times it was told reading resumed.
AudioCaptureSourceFactory countedFastTone(std::shared_ptr<std::atomic<std::size_t>> framesRead,
                                          std::shared_ptr<std::atomic<int>> resumes = nullptr) {
    class CountedTone final : public AudioCaptureSource {
      public:
        CountedTone(int sampleRate, std::shared_ptr<std::atomic<std::size_t>> framesRead,
                    std::shared_ptr<std::atomic<int>> resumes)
            : tone_(440, sampleRate, CapturePace::asFastAsPossible), framesRead_(std::move(framesRead)),
              resumes_(std::move(resumes)) {}
        Result<std::size_t> read(std::int16_t* frames, std::size_t maxFrames) override {
            auto read = tone_.read(frames, maxFrames);
            *framesRead_ += *read;
            return read;
        }
        void readingResumes() override {
            if (resumes_) ++*resumes_;
        }

      private:
        ToneCaptureSource tone_;
        std::shared_ptr<std::atomic<std::size_t>> framesRead_;
        std::shared_ptr<std::atomic<int>> resumes_;
    };
    return [framesRead, resumes](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
        return std::unique_ptr<AudioCaptureSource>(new CountedTone(sampleRate, framesRead, resumes));
    };
}

enum class SourceEnd { ends, fails };

// The fast tone for a number of frames, then the end of the source (a file) or a read error (a sound card
// that goes away).
AudioCaptureSourceFactory fastToneThen(std::size_t frames, SourceEnd end) {
    class ToneThen final : public AudioCaptureSource {
      public:
        ToneThen(int sampleRate, std::size_t frames, SourceEnd end)
            : tone_(440, sampleRate, CapturePace::asFastAsPossible), left_(frames), end_(end) {}
        Result<std::size_t> read(std::int16_t* frames, std::size_t maxFrames) override {
            if (left_ == 0) {
                if (end_ == SourceEnd::fails) return Error{"The sound card went away"};
                return std::size_t{0};
            }
            auto read = tone_.read(frames, std::min(maxFrames, left_));
            left_ -= *read;
            return read;
        }

      private:
        ToneCaptureSource tone_;
        std::size_t left_;
        SourceEnd end_;
    };
    return [frames, end](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
        return std::unique_ptr<AudioCaptureSource>(new ToneThen(sampleRate, frames, end));
    };
}

std::vector<std::int16_t> expectedTone(std::size_t frames) {
    ToneCaptureSource tone(440, testSampleRate, CapturePace::asFastAsPossible);
    std::vector<std::int16_t> expected(frames);
    if (frames > 0) (void)tone.read(expected.data(), frames); // a tone always reads
    return expected;
}

// Collects what the queue hands out and puts each buffer back, as the recorder does; each buffer wakes
// the main run loop so a waiting test looks at once.
class Collector {
  public:
    AudioQueueInputCallback callback() {
        return [this](AudioQueueInput& queue, AudioQueueBuffer* buffer, std::uint32_t packetCount) {
            {
                std::lock_guard lock(mutex_);
                sizes_.push_back(buffer->audioDataByteSize);
                const auto* frames = reinterpret_cast<const std::int16_t*>(buffer->audioData.data());
                frames_.insert(frames_.end(), frames, frames + packetCount);
                frameCount_ += packetCount;
            }
            queue.enqueueBuffer(buffer);
            RunLoop::main().post([] {});
        };
    }
    std::size_t frameCount() const {
        std::lock_guard lock(mutex_);
        return frameCount_;
    }
    std::vector<std::int16_t> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::vector<std::uint32_t> sizes() const {
        std::lock_guard lock(mutex_);
        return sizes_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::int16_t> frames_;
    std::vector<std::uint32_t> sizes_;
    std::size_t frameCount_ = 0;
};

std::unique_ptr<AudioQueueInput> startedQueue(Collector& collector,
                                              LevelMetering metering = LevelMetering::off) {
    auto queue = AudioQueueInput::newInput(monoFormat(), collector.callback());
    EXPECT_TRUE(queue);
    if (!queue) return nullptr;
    (*queue)->setLevelMetering(metering);
    for (int index = 0; index < 3; ++index)
        (*queue)->enqueueBuffer((*queue)->allocateBuffer(bufferBytes));
    EXPECT_TRUE((*queue)->start());
    return std::move(*queue);
}

TEST(AudioQueueInputConcurrencyTest, FullBuffersCarryTheSourceInOrder) {
    useActiveRecordingInput(fastTone());
    Collector collector;
    auto queue = startedQueue(collector);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return collector.sizes().size() >= 10; }, 10));
    queue->stop();
    const auto sizes = collector.sizes();
    EXPECT_TRUE(
        std::all_of(sizes.begin(), sizes.end(), [](std::uint32_t size) { return size == bufferBytes; }));
    const auto frames = collector.frames();
    EXPECT_EQ(frames, expectedTone(frames.size()));
}

TEST(AudioQueueInputConcurrencyTest, PauseHandsOverThePartlyFilledBufferAndStartContinues) {
    auto framesRead = std::make_shared<std::atomic<std::size_t>>(0);
    useActiveRecordingInput(countedFastTone(framesRead));
    Collector collector;
    auto queue = startedQueue(collector);
    bool sawPartBuffer = false;
    for (int cycle = 0; cycle < 50; ++cycle) {
        // Pause while frames have been read that no buffer has carried out yet.
        const std::size_t before = collector.frameCount();
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return collector.frameCount() > before && *framesRead > collector.frameCount(); }, 10));
        queue->pause();
        const auto sizes = collector.sizes();
        sawPartBuffer = sawPartBuffer || (!sizes.empty() && sizes.back() < bufferBytes);
        ASSERT_TRUE(queue->start());
    }
    queue->stop();
    EXPECT_TRUE(sawPartBuffer);
    // A partly filled buffer dropped at a pause would leave a gap in the source's frames.
    const auto frames = collector.frames();
    EXPECT_EQ(frames, expectedTone(frames.size()));
}

// The source hears when reading goes on after a pause (a microphone's time starts again there, with nothing
// lost), and only then: not at the first start, once for each pause.
TEST(AudioQueueInputConcurrencyTest, TheSourceIsToldEachTimeReadingResumesAfterAPause) {
    auto framesRead = std::make_shared<std::atomic<std::size_t>>(0);
    auto resumes = std::make_shared<std::atomic<int>>(0);
    useActiveRecordingInput(countedFastTone(framesRead, resumes));
    Collector collector;
    auto queue = startedQueue(collector);
    for (int pause = 1; pause <= 3; ++pause) {
        const std::size_t before = collector.frameCount();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return collector.frameCount() > before; }, 10));
        EXPECT_EQ(*resumes, pause - 1);
        queue->pause();
        ASSERT_TRUE(queue->start());
        ASSERT_TRUE(queue->start());
    }
    queue->stop();
    EXPECT_EQ(*resumes, 3);
}

// A source whose reads wait for something other than sound (the device's capture gate for tests): pause and
// stop let the read under way go on, rather than wait for it for good, and later reads wait again.
TEST(AudioQueueInputConcurrencyTest, PauseAndStopLetAReadThatWaitsGoOn) {
    struct Waits {
        std::mutex mutex;
        std::condition_variable changed;
        int waiting = 0;
        int letGo = 0;
    };
    class WaitingSource final : public AudioCaptureSource {
      public:
        explicit WaitingSource(std::shared_ptr<Waits> waits) : waits_(std::move(waits)) {}
        Result<std::size_t> read(std::int16_t* frames, std::size_t) override {
            std::unique_lock lock(waits_->mutex);
            ++waits_->waiting;
            waits_->changed.notify_all();
            waits_->changed.wait(lock, [this] { return waits_->letGo > 0; });
            --waits_->letGo;
            --waits_->waiting;
            frames[0] = 1;
            return std::size_t{1};
        }
        void stopWaiting() override {
            std::lock_guard lock(waits_->mutex);
            ++waits_->letGo;
            waits_->changed.notify_all();
        }

      private:
        std::shared_ptr<Waits> waits_;
    };
    auto waits = std::make_shared<Waits>();
    useActiveRecordingInput([waits](int) -> Result<std::unique_ptr<AudioCaptureSource>> {
        return std::unique_ptr<AudioCaptureSource>(new WaitingSource(waits));
    });
    const auto untilAReadWaits = [&waits] {
        std::unique_lock lock(waits->mutex);
        return waits->changed.wait_for(lock, std::chrono::seconds(10),
                                       [&waits] { return waits->waiting > 0; });
    };
    Collector collector;
    auto queue = startedQueue(collector);
    ASSERT_TRUE(untilAReadWaits());
    queue->pause();
    EXPECT_EQ(collector.frameCount(), 1u) << "the pause hands over the frame of the read it let go on";
    ASSERT_TRUE(queue->start());
    ASSERT_TRUE(untilAReadWaits());
    queue->stop();
    EXPECT_EQ(collector.frameCount(), 1u);
}

TEST(AudioQueueInputConcurrencyTest, AnEndedSourceHandsOverItsLastFramesAndStops) {
    TemporaryFolder folder;
    const std::string path = folder.file("short.wav");
    const std::string command =
        "ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=16000:duration=0.3125 -y '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    useActiveRecordingInput([path](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
        auto source = FileCaptureSource::open(path, sampleRate, CapturePace::asFastAsPossible);
        if (!source) return source.error();
        return std::unique_ptr<AudioCaptureSource>(std::move(*source));
    });
    Collector collector;
    auto queue = startedQueue(collector);
    // 5,000 frames: three full buffers and one of 400 bytes.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return collector.frameCount() >= 5000; }, 10));
    queue->pause();
    queue->stop();
    EXPECT_EQ(collector.sizes(), (std::vector<std::uint32_t>{3200, 3200, 3200, 400}));
}

TEST(AudioQueueInputConcurrencyTest, LevelMeterIsTheLinearAverageOfTheLastBuffer) {
    useActiveRecordingInput(fastTone());
    Collector collector;
    auto queue = startedQueue(collector, LevelMetering::on);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !collector.sizes().empty(); }, 10));
    auto level = queue->currentLevelMeter();
    ASSERT_TRUE(level);
    // A sine at half scale: average magnitude 0.5 × 2/π, peak 0.5.
    EXPECT_NEAR(level->averagePower, 1 / 3.14159265, 0.01);
    EXPECT_NEAR(level->peakPower, 0.5, 0.01);
    queue->setLevelMetering(LevelMetering::off);
    EXPECT_FALSE(queue->currentLevelMeter());
}

TEST(AudioQueueInputConcurrencyTest, TheLevelFallsToTheFloorWhenTheSourceEndsOrFails) {
    for (SourceEnd end : {SourceEnd::ends, SourceEnd::fails}) {
        ConsoleCapture console; // a failing source says so
        useActiveRecordingInput(fastToneThen(5000, end));
        Collector collector;
        auto queue = startedQueue(collector, LevelMetering::on);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return collector.frameCount() == 5000; }, 10));
        // The last buffer carried the tone; once the source is over, nothing is coming in any more.
        EXPECT_TRUE(RunLoop::main().runUntil(
            [&] {
                auto level = queue->currentLevelMeter();
                return level && level->averagePower == 0 && level->peakPower == 0;
            },
            2))
            << (end == SourceEnd::ends ? "ends" : "fails");
        queue->stop();
    }
}

TEST(AudioQueueInputTest, RefusesFormatsOtherThanOneChannelOf16BitPcmAndAnInactiveSession) {
    useActiveRecordingInput(fastTone());
    Collector collector;
    auto stereo = monoFormat();
    stereo.channelsPerFrame = 2;
    EXPECT_FALSE(AudioQueueInput::newInput(stereo, collector.callback()));
    auto eightBit = monoFormat();
    eightBit.bitsPerChannel = 8;
    EXPECT_FALSE(AudioQueueInput::newInput(eightBit, collector.callback()));

    AudioSession::sharedInstance().setActive(false);
    EXPECT_FALSE(AudioQueueInput::newInput(monoFormat(), collector.callback()));
    AudioSession::sharedInstance().setActive(true);
    EXPECT_TRUE(AudioQueueInput::newInput(monoFormat(), collector.callback()));
}

} // namespace

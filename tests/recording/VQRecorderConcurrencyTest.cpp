/*
 * Drives a VQRecorder fed by a test source that counts frames up from zero. Each test pumps the
 * main run loop until chunks reach the recorder's record queue, then checks what start, pause,
 * resume and stop leave in that queue and what getAveragePower reads. The shared counter
 * `produced` goes to the source factory in SetUp, and tests compare it with the frames that
 * reached the queue. Frames are read by draining the queue, so each read empties it. TearDown
 * stops the recorder so no capture runs past a test.
 */
#include "recording/TestCaptureSources.h"
#include "recording/VQRecorder.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

namespace {

// Every captured frame, in order, from the chunks in the array.
std::vector<std::int16_t> framesIn(ChunkArray& chunks) {
    std::vector<std::int16_t> frames;
    // Each chunk is removed as it is read, so a second call on the same array returns nothing.
    // Halving the size turns bytes into 16-bit samples, and an odd trailing byte is dropped.
    while (auto chunk = chunks.removeFirstObject()) {
        const auto* samples = reinterpret_cast<const std::int16_t*>(chunk->data());
        frames.insert(frames.end(), samples, samples + chunk->size() / 2);
    }
    return frames;
}

// The frames must read 0, 1, 2 … and wrap from 32767 back to 0, so frame 32768 must be 0. An empty
// vector passes.
bool countsUpFromZero(const std::vector<std::int16_t>& frames) {
    for (std::size_t index = 0; index < frames.size(); ++index)
        if (frames[index] != static_cast<std::int16_t>(index % 32768)) return false;
    return true;
}

class VQRecorderConcurrencyTest : public testing::Test {
  protected:
    void SetUp() override { useInput(countingSourceFactory(produced)); }
    void TearDown() override { recorder.stopRecording(); }

    bool waitForChunks(std::size_t count) {
        // Returns false if the queue has not reached `count` chunks within the limit of 10 given
        // to runUntil.
        return RunLoop::main().runUntil([&] { return recorder.recordQueue()->count() >= count; }, 10);
    }

    // Shared with the source made in SetUp. Tests reset it to 0 between segments so each count
    // covers only its own segment.
    std::shared_ptr<std::atomic<std::uint64_t>> produced = std::make_shared<std::atomic<std::uint64_t>>(0);
    VQRecorder recorder;
};

TEST_F(VQRecorderConcurrencyTest, ChunksAreOneTenthOfASecondOfOneChannel) {
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(waitForChunks(3));
    auto chunk = recorder.recordQueue()->removeFirstObject();
    // 3,200 bytes is 1,600 frames of 16-bit mono. At the tenth of a second the test name gives,
    // that is 16,000 frames a second.
    EXPECT_EQ(chunk->size(), 3200u);
}

TEST_F(VQRecorderConcurrencyTest, PauseKeepsEverySampleCapturedBeforeIt) {
    for (int segment = 0; segment < 20; ++segment) {
        ASSERT_TRUE(recorder.startRecording());
        ASSERT_TRUE(waitForChunks(1));
        recorder.pauseRecording();
        const auto frames = framesIn(*recorder.recordQueue());
        // A pause must hand over every frame produced up to it, including a partial last chunk, so
        // the queue holds exactly what the source counted.
        EXPECT_EQ(frames.size(), produced->load()) << "segment " << segment;
        EXPECT_TRUE(countsUpFromZero(frames));
        EXPECT_EQ(recorder.getAveragePower(), VQRecorder::silentPower);
        // Back to 0 so the next segment's frames again start at 0 and its count compares with that
        // segment alone.
        produced->store(0);
    }
}

TEST_F(VQRecorderConcurrencyTest, StartWhileRecordingKeepsTheRunningQueue) {
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(waitForChunks(2));
    // A second start while recording must succeed, and the frames must keep one unbroken count.
    ASSERT_TRUE(recorder.startRecording());
    recorder.pauseRecording();
    // A second queue would have opened a second source counting from the shared total again.
    EXPECT_TRUE(countsUpFromZero(framesIn(*recorder.recordQueue())));
}

TEST_F(VQRecorderConcurrencyTest, StopEmptiesTheChunkArrayOnlyWhenAQueueIsHeld) {
    recorder.recordQueue()->addObject(Data(10));
    recorder.stopRecording();
    // No queue has been held yet, so stop leaves the hand-added chunk in place.
    EXPECT_EQ(recorder.recordQueue()->count(), 1u);

    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(waitForChunks(2));
    recorder.pauseRecording();
    recorder.stopRecording();
    // The stop after a real capture empties the array. The next stop no longer holds a queue, so
    // the chunk added afterwards stays.
    EXPECT_EQ(recorder.recordQueue()->count(), 0u);
    recorder.recordQueue()->addObject(Data(10));
    recorder.stopRecording();
    EXPECT_EQ(recorder.recordQueue()->count(), 1u);
}

TEST_F(VQRecorderConcurrencyTest, AveragePowerIsLinearWhileRecordingAndTheFloorOtherwise) {
    EXPECT_EQ(recorder.getAveragePower(), VQRecorder::silentPower);
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(waitForChunks(1));
    // While recording, the level is linear in (0, 1]; paused, stopped or never started, it is
    // exactly silentPower.
    const float level = recorder.getAveragePower();
    EXPECT_GT(level, 0.0f);
    EXPECT_LE(level, 1.0f);
    recorder.pauseRecording();
    EXPECT_EQ(recorder.getAveragePower(), VQRecorder::silentPower);
    recorder.stopRecording();
    EXPECT_EQ(recorder.getAveragePower(), VQRecorder::silentPower);
}

TEST_F(VQRecorderConcurrencyTest, WithoutAnInputTheStartFailsAndTheRecorderStaysIdle) {
    useInput(missingInputFactory());
    auto started = recorder.startRecording();
    ASSERT_FALSE(started);
    // A failed start carries a non-empty description, and nothing is queued or left recording.
    EXPECT_FALSE(started.error().localizedDescription.empty());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.getAveragePower(), VQRecorder::silentPower);
    EXPECT_EQ(recorder.recordQueue()->count(), 0u);
}

TEST_F(VQRecorderConcurrencyTest, AnInputThatEndsIsReportedOnceAfterItsLastChunk) {
    auto ended = std::make_shared<std::atomic<int>>(0);
    auto chunksAtEnd = std::make_shared<std::atomic<std::size_t>>(0);
    // The handler records the queue's size when the end is reported. That size shows the last,
    // partial chunk was queued before the report, and the counter shows it came only once.
    recorder.onInputEnded = [this, ended, chunksAtEnd](const std::string& reason) {
        EXPECT_EQ(reason, "The input has ended");
        chunksAtEnd->store(recorder.recordQueue()->count());
        ++*ended;
    };
    useInput(finiteToneFactory(4000, produced));
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ended->load() > 0; }, 10));
    recorder.pauseRecording();
    EXPECT_EQ(ended->load(), 1);
    // 4,000 frames: two whole chunks of 1,600 frames, then the 800 before the end.
    EXPECT_EQ(chunksAtEnd->load(), 3u);
    EXPECT_EQ(framesIn(*recorder.recordQueue()).size(), 4000u);
}

TEST_F(VQRecorderConcurrencyTest, ResumeCapturesOnANewQueueAfterAPause) {
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(waitForChunks(1));
    recorder.pauseRecording();
    // The queue is emptied and the counter zeroed so that only frames captured after the resume
    // are checked.
    recorder.recordQueue()->removeAllObjects();
    produced->store(0);
    ASSERT_TRUE(recorder.resumeRecording());
    EXPECT_TRUE(recorder.isRecording());
    ASSERT_TRUE(waitForChunks(1));
    recorder.pauseRecording();
    EXPECT_TRUE(countsUpFromZero(framesIn(*recorder.recordQueue())));
}

} // namespace

/*
 * Runs VQMp3EncodeOperation on an NSOperationQueue the way the recorder does. PCM goes into a
 * shared ChunkArray. Each run gives the operation a file, an encoder and that array, and sets its
 * stop flag so it drains what is queued and finishes; the main run loop is then spun until it
 * does. Because the fixture's array outlives each run, chunks added afterwards form the next run's
 * whole input.
 */
#include "recording/FileSizeLimit.h"
#include "recording/Mp3Probe.h"
#include "recording/TestCaptureSources.h"
#include "recording/VQMp3EncodeOperation.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"

#include <filesystem>

namespace {

// The PCM as the recorder hands it over: chunks of at most 3,200 bytes.
void addChunks(ChunkArray& chunks, const std::vector<std::int16_t>& samples) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    // Two bytes per sample: 16000 samples are 32000 bytes, ten full chunks, and any tail under
    // 3200 bytes becomes a shorter last chunk.
    const std::size_t size = samples.size() * 2;
    for (std::size_t offset = 0; offset < size; offset += 3200)
        chunks.addObject(Data(bytes + offset, bytes + std::min(size, offset + 3200)));
}

class VQMp3EncodeOperationConcurrencyTest : public DataFolderTest {
  protected:
    // Runs one operation over the chunks already in the array, with its stop flag set, to the end.
    std::shared_ptr<VQMp3EncodeOperation> encode(const std::string& path) {
        auto operation = std::make_shared<VQMp3EncodeOperation>();
        operation->setCurrentMp3File(path);
        // A new recording the first time, continued after.
        auto file =
            std::filesystem::exists(path) ? Mp3RecordingFile::open(path) : Mp3RecordingFile::create(path);
        EXPECT_TRUE(file) << path;
        if (file) operation->setRecordingFile(std::move(*file));
        auto encoder = Mp3Encoder::make(Mp3EncoderSettings{});
        EXPECT_TRUE(encoder);
        if (encoder) operation->setEncoder(std::move(*encoder));
        operation->setRecordQueue(chunks);
        // Setting the stop flag before queueing makes the operation encode what is already queued
        // and finish instead of waiting for more.
        operation->stopRecording();
        operation->completionBlock = [] { RunLoop::main().post([] {}); }; // wakes the wait below at once
        queue.addOperation(operation);
        // The test fails if the operation has not finished when the wait gives up after 30.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return operation->isFinished(); }, 30));
        return operation;
    }

    std::shared_ptr<ChunkArray> chunks = std::make_shared<ChunkArray>();
    NSOperationQueue queue;
};

TEST_F(VQMp3EncodeOperationConcurrencyTest, AnExistingFileKeepsItsBytesAndTheNewStreamFollows) {
    const std::string path = documents() + "/continued.mp3";
    addChunks(*chunks, toneFrames(16000));
    encode(path);
    const auto firstStream = fileBytes(path);
    addChunks(*chunks, toneFrames(8000));
    encode(path);
    const auto both = fileBytes(path);
    ASSERT_GT(both.size(), firstStream.size());
    EXPECT_TRUE(std::equal(firstStream.begin(), firstStream.end(), both.begin()));
    // Both streams decode whole: 1.5 s of sound plus LAME's delay and padding of each stream.
    const auto decoded = decodeWithFFmpeg(path);
    // 16000 plus 8000 samples at 16 kHz make 1.5 s, which holds only if the first run drained its
    // chunks before the second was added.
    EXPECT_NEAR(static_cast<double>(decoded.monoFrames.size()) / 16000, 1.5 + 2 * 0.1, 0.1);
}

TEST_F(VQMp3EncodeOperationConcurrencyTest, TheOddLastByteOfAChunkIsNotEncoded) {
    auto samples = toneFrames(1600);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    chunks->addObject(Data(bytes, bytes + 3200));
    encode(documents() + "/even.mp3");
    Data odd(bytes, bytes + 3200);
    // 3201 bytes: the extra byte cannot form a 16-bit sample, so both files must match byte for
    // byte.
    odd.push_back(0x7f);
    chunks->addObject(odd);
    encode(documents() + "/odd.mp3");
    EXPECT_EQ(fileBytes(documents() + "/even.mp3"), fileBytes(documents() + "/odd.mp3"));
}

// A full disk: every write fails.
TEST_F(VQMp3EncodeOperationConcurrencyTest, AFailedWriteIsReportedAndTheArrayStillDrains) {
    ConsoleCapture console;
    addChunks(*chunks, toneFrames(16000));
    std::shared_ptr<VQMp3EncodeOperation> operation;
    {
        // A size limit of zero makes every write fail, and the limit is lifted when this scope
        // ends.
        FileSizeLimit diskFull(0);
        operation = encode(documents() + "/full.mp3");
    }
    ASSERT_TRUE(operation->lastError());
    EXPECT_NE(operation->lastError()->localizedDescription.find("File too large"), std::string::npos)
        << operation->lastError()->localizedDescription;
    // The failed run still consumes every chunk and logs exactly one line, marked ERROR.
    EXPECT_EQ(chunks->count(), 0u);
    EXPECT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.contains("ERROR"));
}

} // namespace

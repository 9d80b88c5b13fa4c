#include "recording/Mp3Probe.h"
#include "recording/VQMp3EncodeOperation.h"

#include "platform/audio/ToneCaptureSource.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"

#include <filesystem>
#include <fstream>

namespace {

std::vector<std::int16_t> tone(std::size_t frames) {
    ToneCaptureSource source(440, 16000, CapturePace::asFastAsPossible);
    std::vector<std::int16_t> samples(frames);
    (void)source.read(samples.data(), frames); // a tone always reads
    return samples;
}

// The PCM as the recorder hands it over: chunks of at most 3,200 bytes.
void addChunks(ChunkArray& chunks, const std::vector<std::int16_t>& samples) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    const std::size_t size = samples.size() * 2;
    for (std::size_t offset = 0; offset < size; offset += 3200)
        chunks.addObject(Data(bytes + offset, bytes + std::min(size, offset + 3200)));
}

class VQMp3EncodeOperationConcurrencyTest : public DataFolderTest {
  protected:
    // Runs one operation over the chunks already in the array, with its stop flag set, to the end.
    std::shared_ptr<VQMp3EncodeOperation> encode(std::optional<std::string> path) {
        auto operation = std::make_shared<VQMp3EncodeOperation>();
        operation->setCurrentMp3File(std::move(path));
        operation->setRecordQueue(chunks);
        operation->stopRecording();
        operation->completionBlock = [] { RunLoop::main().post([] {}); }; // wakes the wait below at once
        queue.addOperation(operation);
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return operation->isFinished(); }, 30));
        return operation;
    }

    std::shared_ptr<ChunkArray> chunks = std::make_shared<ChunkArray>();
    NSOperationQueue queue;
};

TEST_F(VQMp3EncodeOperationConcurrencyTest, StreamIsWhatTheLameCommandLineMakesWithTheSameSettings) {
    struct Case {
        int channels, mode, quality, bitRate;
        const char* lameOptions; // the same settings for the command line, on raw PCM of `channels` channels
    };
    const Case cases[] = {
        {1, 2, 5, 64, "-m m -q 5 -b 64"},
        {2, 1, 7, 160, "-m j -q 2 -b 160"},
        {2, 0, 2, 128, "-m s -q 7 -b 128"},
    };
    const auto samples = tone(16000 * 3 / 2);
    for (const Case& testCase : cases) {
        auto& defaults = NSUserDefaults::standardUserDefaults();
        defaults.setInteger(testCase.channels, "AudioInputChannel");
        defaults.setInteger(testCase.mode, "InputChannelMode");
        defaults.setInteger(testCase.quality, "AudioQuality");
        defaults.setInteger(testCase.bitRate, "AudioBitRate");
        const std::string ours = documents() + "/ours.mp3", theirs = documents() + "/theirs.mp3";
        std::filesystem::remove(ours);
        addChunks(*chunks, samples);
        ASSERT_FALSE(encode(ours)->lastError());

        // Two input channels carry the one captured channel on both sides.
        std::vector<std::int16_t> raw;
        for (std::int16_t sample : samples)
            raw.insert(raw.end(), testCase.channels, sample);
        const std::string pcm = documents() + "/input.pcm";
        std::ofstream(pcm, std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), raw.size() * 2);
        commandOutput(std::string("lame --quiet -r -s 16 --bitwidth 16 --signed --little-endian -t ") +
                      testCase.lameOptions + " '" + pcm + "' '" + theirs + "' 2>/dev/null");
        EXPECT_EQ(fileBytes(ours), fileBytes(theirs)) << testCase.lameOptions;
    }
}

TEST_F(VQMp3EncodeOperationConcurrencyTest, AnExistingFileKeepsItsBytesAndTheNewStreamFollows) {
    const std::string path = documents() + "/continued.mp3";
    addChunks(*chunks, tone(16000));
    encode(path);
    const auto firstStream = fileBytes(path);
    addChunks(*chunks, tone(8000));
    encode(path);
    const auto both = fileBytes(path);
    ASSERT_GT(both.size(), firstStream.size());
    EXPECT_TRUE(std::equal(firstStream.begin(), firstStream.end(), both.begin()));
    // Both streams decode whole: 1.5 s of sound plus LAME's delay and padding of each stream.
    const auto decoded = decodeWithFFmpeg(path);
    EXPECT_NEAR(static_cast<double>(decoded.monoFrames.size()) / 16000, 1.5 + 2 * 0.1, 0.1);
}

TEST_F(VQMp3EncodeOperationConcurrencyTest, TheOddLastByteOfAChunkIsNotEncoded) {
    auto samples = tone(1600);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    chunks->addObject(Data(bytes, bytes + 3200));
    encode(documents() + "/even.mp3");
    Data odd(bytes, bytes + 3200);
    odd.push_back(0x7f);
    chunks->addObject(odd);
    encode(documents() + "/odd.mp3");
    EXPECT_EQ(fileBytes(documents() + "/even.mp3"), fileBytes(documents() + "/odd.mp3"));
}

TEST_F(VQMp3EncodeOperationConcurrencyTest, WithoutAPathTheFileIsNamedAfterTheSecondsSince1970) {
    const auto before =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    addChunks(*chunks, tone(1600));
    auto operation = encode(std::nullopt);
    const std::string name = std::filesystem::path(*operation->currentMp3File()).filename();
    EXPECT_EQ(std::filesystem::path(*operation->currentMp3File()).parent_path(), documents());
    EXPECT_GE(std::stoll(name), before);
    EXPECT_LE(std::stoll(name), before + 5);
    EXPECT_EQ(name.substr(name.size() - 4), ".mp3");
    EXPECT_GT(std::filesystem::file_size(*operation->currentMp3File()), 0u);
}

TEST_F(VQMp3EncodeOperationConcurrencyTest, AFailedFileIsReportedAndTheArrayStillDrains) {
    struct Case {
        const char* path;
        const char* expectedText;
    };
    const Case cases[] = {
        {"/nonexistent-folder/recording.mp3", "Cannot open"},
        {"/dev/full", "No space left on device"}, // a full disk
    };
    for (const Case& testCase : cases) {
        ConsoleCapture console;
        addChunks(*chunks, tone(16000));
        auto operation = encode(testCase.path);
        ASSERT_TRUE(operation->lastError()) << testCase.path;
        EXPECT_NE(operation->lastError()->localizedDescription.find(testCase.expectedText), std::string::npos)
            << operation->lastError()->localizedDescription;
        EXPECT_EQ(chunks->count(), 0u);
        EXPECT_EQ(console.lines().size(), 1u) << testCase.path;
        EXPECT_TRUE(console.contains("ERROR"));
    }
}

} // namespace

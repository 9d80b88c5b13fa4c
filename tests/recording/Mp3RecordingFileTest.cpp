#include "recording/Mp3RecordingFile.h"
#include "recording/ImportedMp3.h"
#include "recording/Mp3Encoder.h"
#include "recording/Mp3FileLayout.h"
#include "recording/Mp3Probe.h"

#include "support/DataFolderTest.h"

#include <cmath>
#include <filesystem>

namespace {

class Mp3RecordingFileTest : public DataFolderTest {
  protected:
    // The MP3 bytes LAME makes of a second of tone, for a stream that continues the file (or a new one).
    static Data encodedSecond(const Mp3RecordingFile& file) {
        auto settings = Mp3EncoderSettings{};
        if (file.streamFormat()) settings = settings.continuing(*file.streamFormat(), file.averageBitRate());
        auto encoder = Mp3Encoder::make(settings);
        EXPECT_TRUE(encoder);
        std::vector<std::int16_t> samples(settings.sampleRate);
        for (std::size_t index = 0; index < samples.size(); ++index)
            samples[index] =
                static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * index / settings.sampleRate));
        Data bytes = *(*encoder)->encode(samples);
        const Data rest = *(*encoder)->flush();
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    }

    // Appends the bytes in pieces that end inside frames, and leaves the file as a
    // kill would: no finish.
    static void appendAndDie(const std::string& path) {
        auto file = Mp3RecordingFile::open(path);
        ASSERT_TRUE(file) << file.error().localizedDescription;
        const Data bytes = encodedSecond(**file);
        // Inside the last frames.
        const std::size_t upTo = bytes.size() - 150;
        for (std::size_t at = 0; at < upTo; at += 333) {
            const auto end = std::min(upTo, at + 333);
            ASSERT_TRUE((*file)->append(Data(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(end))));
        }
    }

    static void appendAndFinish(const std::string& path) {
        auto file = Mp3RecordingFile::open(path);
        ASSERT_TRUE(file) << file.error().localizedDescription;
        ASSERT_TRUE((*file)->append(encodedSecond(**file)));
        ASSERT_TRUE((*file)->finish());
    }

    // The Info header, when there is one, states the frames that are there.
    static void expectTrueHeader(const std::string& path) {
        auto layout = Mp3FileLayout::read(path);
        ASSERT_TRUE(layout) << layout.error().localizedDescription;
        EXPECT_EQ(layout->audioEnd, layout->fileLength - layout->trailingTags.size()) << "only whole frames";
        if (layout->infoTag && layout->infoTag->statedFrames()) {
            EXPECT_EQ(*layout->infoTag->statedFrames(), layout->wholeFrames - 1);
        }
    }
};

// A recording killed at any moment leaves whole frames and a header that states what is there or nothing;
// the next continuation makes the header state the whole stream again.
TEST_F(Mp3RecordingFileTest, AFileCutOffAtAnyMomentIsTrueAndItsNextContinuationCountsAll) {
    const struct {
        std::string name;
        std::function<void(const std::string& path)> make;
    } cases[] = {
        {"a new recording", [](const std::string&) {}},
        {"a CBR file with an Info header",
         [](const std::string& path) { makeImportedMp3(path, 44100, 1, "-b 64"); }},
        {"a VBR file with a Xing header and an ID3v1 tag",
         [](const std::string& path) { makeImportedMp3(path, 22050, 1, "-V 6 --tt Talk --id3v1-only"); }},
        {"a file with checksums and an Info header",
         [](const std::string& path) { makeImportedMp3(path, 44100, 1, "-p -b 64"); }},
    };
    int number = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string path = documents() + "/cut" + std::to_string(++number) + ".mp3";
        item.make(path);
        appendAndDie(path);
        EXPECT_EQ(mp3ValidatorComplaints(path, BitRates::vary), "") << "after the kill";
        expectTrueHeader(path);

        appendAndFinish(path);
        EXPECT_EQ(mp3ValidatorComplaints(path, BitRates::vary), "") << "continued after the kill";
        expectTrueHeader(path);
    }
}

// A segment that writes no frame leaves a continued file byte for byte as it was.
TEST_F(Mp3RecordingFileTest, ASegmentWithoutFramesLeavesTheFileAsItWas) {
    const std::string path =
        makeImportedMp3(documents() + "/kept.mp3", 44100, 1, "-b 64 --tt Talk --id3v1-only");
    const auto before = fileBytes(path);
    auto file = Mp3RecordingFile::open(path);
    ASSERT_TRUE(file);
    // Less than a frame: it waits for the rest, which never comes.
    const Data bytes = encodedSecond(**file);
    ASSERT_TRUE((*file)->append(Data(bytes.begin(), bytes.begin() + 40)));
    ASSERT_TRUE((*file)->finish());
    EXPECT_FALSE((*file)->wroteFrames());
    EXPECT_EQ(fileBytes(path), before);
}

} // namespace

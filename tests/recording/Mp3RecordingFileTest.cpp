#include "recording/Mp3RecordingFile.h"
#include "recording/ImportedMp3.h"
#include "recording/Mp3Encoder.h"
#include "recording/Mp3FileLayout.h"
#include "recording/Mp3Probe.h"

#include "support/DataFolderTest.h"

#include <cmath>
#include <filesystem>
#include <fstream>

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

namespace {

std::size_t filesIn(const std::string& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.is_regular_file();
    return count;
}

// A new recording is nowhere in its folder until its first whole frames are in; then it takes the name it
// was given, or, when something took that name meanwhile, the next free "_1" beside it, replacing nothing.
TEST_F(Mp3RecordingFileTest, ANewRecordingTakesItsNameAtItsFirstFrameWithoutReplacingAnything) {
    struct Case {
        std::string name;
        bool takenMeanwhile;
        std::string expectedName;
    };
    for (const auto& item : {Case{"free.mp3", false, "free.mp3"}, Case{"taken.mp3", true, "taken_1.mp3"}}) {
        SCOPED_TRACE(item.name);
        const std::string path = documents() + "/" + item.name;
        auto file = Mp3RecordingFile::open(path);
        ASSERT_TRUE(file) << file.error().localizedDescription;
        EXPECT_FALSE((*file)->path());
        EXPECT_EQ(filesIn(documents()), 0u) << "nothing listed before the first frame";
        if (item.takenMeanwhile) std::ofstream(path) << "another recording";
        const Data bytes = encodedSecond(**file);
        ASSERT_TRUE((*file)->append(Data(bytes.begin(), bytes.begin() + 10))) << "no whole frame yet";
        EXPECT_FALSE((*file)->path());
        ASSERT_TRUE((*file)->append(Data(bytes.begin() + 10, bytes.end())));
        ASSERT_TRUE((*file)->finish());
        const std::string expected = documents() + "/" + item.expectedName;
        ASSERT_EQ((*file)->path(), expected);
        EXPECT_EQ(mp3ValidatorComplaints(expected), "");
        if (item.takenMeanwhile) {
            std::ifstream other(path);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "another recording");
        }
        file->reset();
        std::filesystem::remove(path);
        std::filesystem::remove(expected);
    }
}

// Dropped before its first frame (a stop, a failure, a kill): nothing is left in the folder.
TEST_F(Mp3RecordingFileTest, ANewRecordingWithoutFramesLeavesNothing) {
    {
        auto file = Mp3RecordingFile::open(documents() + "/nothing.mp3");
        ASSERT_TRUE(file);
        ASSERT_TRUE((*file)->finish());
    }
    EXPECT_EQ(filesIn(documents()), 0u);
}

} // namespace

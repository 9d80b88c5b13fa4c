#include "recording/Mp3RecordingFile.h"
#include "recording/ContinuationBytes.h"
#include "recording/ContinuedFileBackup.h"
#include "recording/FileSizeLimit.h"
#include "recording/ImportedMp3.h"
#include "recording/Mp3Encoder.h"
#include "recording/Mp3FileLayout.h"
#include "recording/Mp3Probe.h"

#include "support/DataFolderTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>

namespace {

class Mp3RecordingFileTest : public DataFolderTest {
  protected:
    static Data encodedSecond(const Mp3RecordingFile& file) { return continuationBytes(file); }

    // Appends the bytes in pieces that end inside frames, and leaves the file as a
    // kill would: no finish. With nothing at path, a new recording's file is made there, as a first visit
    // makes it (continuing never makes a file).
    static void appendAndDie(const std::string& path) {
        const bool fresh = !std::filesystem::exists(path);
        auto file = fresh ? Mp3RecordingFile::create(path) : Mp3RecordingFile::open(path);
        ASSERT_TRUE(file) << file.error().localizedDescription;
        const Data bytes = encodedSecond(**file);
        // Inside the last frames.
        const std::size_t upTo = bytes.size() - 150;
        for (std::size_t at = 0; at < upTo; at += 333) {
            const auto end = std::min(upTo, at + 333);
            ASSERT_TRUE((*file)->append(Data(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(end))));
        }
        if (fresh) {
            ASSERT_TRUE((*file)->path()) << "named once it has frames enough";
            ASSERT_EQ(*(*file)->path(), path);
        }
    }

    static void appendAndFinish(const std::string& path) {
        auto file = Mp3RecordingFile::open(path);
        ASSERT_TRUE(file) << file.error().localizedDescription;
        ASSERT_TRUE((*file)->append(encodedSecond(**file)));
        ASSERT_TRUE((*file)->finish());
    }

    // The Info header, when there is one, states the frames that are there.
    // The LAME extension, when there is one, states the checksum of the music: every byte after the first
    // frame up to the tags.
    static void expectTrueMusicChecksum(const std::string& path) {
        auto layout = Mp3FileLayout::read(path);
        ASSERT_TRUE(layout) << layout.error().localizedDescription;
        const auto bytes = fileBytes(path);
        const auto firstFrame = bytes.begin() + static_cast<std::ptrdiff_t>(layout->streamStart);
        const auto frameEnd = firstFrame + static_cast<std::ptrdiff_t>(layout->firstFrame.frameLength);
        const auto lame = std::search(firstFrame, frameEnd, std::begin("LAME"), std::end("LAME") - 1);
        if (lame == frameEnd) return;
        const std::uint16_t stated = static_cast<std::uint16_t>(lame[32] << 8 | lame[33]);
        const auto music =
            std::span(bytes).subspan(static_cast<std::size_t>(frameEnd - bytes.begin()),
                                     static_cast<std::size_t>(layout->audioEnd - layout->streamStart -
                                                              layout->firstFrame.frameLength));
        EXPECT_EQ(stated, mp3Checksum(music));
    }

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
// the next continuation makes the header state the whole stream again, whatever kind it is: ffprobe's
// length (read from the header) is the length the file decodes to.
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
        {"a VBR file with a VBRI header and an ID3v1 tag",
         [](const std::string& path) { makeImportedVbriMp3(path, 44100, 2, "-V 4 --tt Talk --id3v1-only"); }},
        {"a CBR file with a VBRI header",
         [](const std::string& path) { makeImportedVbriMp3(path, 22050, 1, "-b 64"); }},
        {"a VBR file with a Xing header without LAME's extension",
         [](const std::string& path) { makeImportedPlainXingMp3(path, 44100, 2, "-V 4"); }},
        {"a CBR file with an Info header without LAME's extension",
         [](const std::string& path) { makeImportedPlainXingMp3(path, 22050, 1, "-b 64"); }},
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
        expectTrueMusicChecksum(path);
        EXPECT_NEAR(ffprobeDuration(path), lameDecodedSeconds(path), 0.1);
    }
}

// Each kind of header that states a stream's counts states the longer stream once a continuation has
// finished: checkers find its counts true, and ffprobe's length (read from the header) is the length the
// file decodes to.
TEST_F(Mp3RecordingFileTest, EveryHeaderThatStatesCountsStatesTheLongerStream) {
    const struct {
        std::string name;
        std::function<void(const std::string& path)> make;
    } cases[] = {
        {"an Info header", [](const std::string& path) { makeImportedMp3(path, 44100, 1, "-b 64"); }},
        {"a Xing header and an ID3v1 tag",
         [](const std::string& path) { makeImportedMp3(path, 22050, 1, "-V 6 --tt Talk --id3v1-only"); }},
        {"a VBRI header over VBR frames and an ID3v1 tag",
         [](const std::string& path) { makeImportedVbriMp3(path, 44100, 2, "-V 4 --tt Talk --id3v1-only"); }},
        {"a VBRI header over CBR frames",
         [](const std::string& path) { makeImportedVbriMp3(path, 44100, 2, "-b 128"); }},
    };
    int number = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string path = documents() + "/counted" + std::to_string(++number) + ".mp3";
        item.make(path);
        const double before = lameDecodedSeconds(path);
        appendAndFinish(path);
        appendAndFinish(path);
        EXPECT_EQ(mp3ValidatorComplaints(path, BitRates::vary), "");
        expectTrueHeader(path);
        expectTrueMusicChecksum(path);
        const double decoded = lameDecodedSeconds(path);
        EXPECT_GT(decoded, before + 1.9);
        EXPECT_NEAR(ffprobeDuration(path), decoded, 0.1);
    }
}

// A continuation that meets a full disk (here the file-size limit) leaves the file byte for byte as it was
// when not one frame has room, wherever the limit lies (inside the audio, inside the ID3v1 tag, at the
// file's end, a little after it), and otherwise true with what had room: whole frames, a true header, the
// tag last. Either way a cancel puts back every byte.
TEST_F(Mp3RecordingFileTest, AFullDiskLeavesTheFileAsItWasOrTrueWithWhatHadRoom) {
    const struct {
        std::string name;
        std::function<std::string(const std::string& path)> make;
    } files[] = {
        {"an Info header and an ID3v1 tag",
         [](const std::string& path) {
             return makeImportedMp3(path, 44100, 1, "-b 64 --tt Talk --id3v1-only");
         }},
        {"a VBRI header and an ID3v1 tag",
         [](const std::string& path) {
             return makeImportedVbriMp3(path, 44100, 2, "-V 4 --tt Talk --id3v1-only");
         }},
        {"a cut-off last frame before the ID3v1 tag",
         [](const std::string& path) {
             makeImportedMp3(path, 44100, 1, "-b 64 --tt Talk --id3v1-only");
             auto bytes = fileBytes(path);
             bytes.erase(bytes.end() - 128 - 100, bytes.end() - 128);
             std::ofstream(path, std::ios::binary | std::ios::trunc)
                 .write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()));
             return path;
         }},
    };
    // From the file's size; the first frame (with the tag after it) needs more than 50 bytes more.
    const std::int64_t limits[] = {-5000, -50, 0, 50, 4000};
    int number = 0;
    for (const auto& file : files) {
        // Each file is made once (by encoders started as processes) and copied for each limit.
        const std::string made = file.make(documents() + "/made" + std::to_string(number) + ".mp3");
        for (const std::int64_t offset : limits) {
            SCOPED_TRACE(file.name + ", the limit " + std::to_string(offset) + " bytes from its size");
            const std::string path = documents() + "/full" + std::to_string(++number) + ".mp3";
            std::filesystem::copy_file(made, path);
            const auto before = fileBytes(path);
            auto backup = ContinuedFileBackup::take(path);
            ASSERT_TRUE(backup);
            bool failed = false;
            {
                FileSizeLimit diskFull(
                    static_cast<rlim_t>(static_cast<std::int64_t>(before.size()) + offset));
                auto recording = Mp3RecordingFile::open(path);
                ASSERT_TRUE(recording) << recording.error().localizedDescription;
                const Data bytes = encodedSecond(**recording);
                for (std::size_t at = 0; at < bytes.size() && !failed; at += 333) {
                    const auto end = std::min(bytes.size(), at + 333);
                    failed = !(*recording)
                                  ->append(Data(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(end)));
                }
                EXPECT_TRUE((*recording)->finish());
            }
            EXPECT_TRUE(failed);
            if (offset <= 50) {
                EXPECT_EQ(fileBytes(path), before);
            } else {
                EXPECT_GT(fileBytes(path).size(), before.size());
                EXPECT_LE(fileBytes(path).size(), before.size() + offset);
                EXPECT_EQ(mp3ValidatorComplaints(path, BitRates::vary), "");
                expectTrueHeader(path);
                EXPECT_TRUE(std::equal(before.end() - 128, before.end(), fileBytes(path).end() - 128))
                    << "the tag is last";
            }
            auto restored = backup->restore();
            ASSERT_TRUE(restored) << restored.error().localizedDescription;
            EXPECT_EQ(fileBytes(path), before);
        }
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

// The end of the first count frames of an MP3 stream.
std::size_t endOfFrames(const Data& bytes, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t frame = 0; frame < count; ++frame)
        at += Mp3FrameHeader::parse(&bytes[at])->frameLength;
    return at;
}

// A new recording is nowhere in its folder until it holds the ten whole frames checkers want of an MP3 file;
// then it takes the name it was given, or, when something took that name meanwhile, the next free "_1"
// beside it, replacing nothing.
TEST_F(Mp3RecordingFileTest, ANewRecordingTakesItsNameAtItsTenthFrameWithoutReplacingAnything) {
    struct Case {
        std::string name;
        bool takenMeanwhile;
        std::string expectedName;
    };
    for (const auto& item : {Case{"free.mp3", false, "free.mp3"}, Case{"taken.mp3", true, "taken_1.mp3"}}) {
        SCOPED_TRACE(item.name);
        const std::string path = documents() + "/" + item.name;
        auto file = Mp3RecordingFile::create(path);
        ASSERT_TRUE(file) << file.error().localizedDescription;
        EXPECT_FALSE((*file)->path());
        EXPECT_EQ(filesIn(documents()), 0u) << "nothing listed before the first frame";
        if (item.takenMeanwhile) std::ofstream(path) << "another recording";
        const Data bytes = encodedSecond(**file);
        const auto nineFrames = static_cast<std::ptrdiff_t>(endOfFrames(bytes, 9));
        ASSERT_TRUE((*file)->append(Data(bytes.begin(), bytes.begin() + 10))) << "no whole frame yet";
        ASSERT_TRUE((*file)->append(Data(bytes.begin() + 10, bytes.begin() + nineFrames)));
        EXPECT_FALSE((*file)->path()) << "nine frames";
        EXPECT_EQ(filesIn(documents()), item.takenMeanwhile ? 1u : 0u);
        ASSERT_TRUE((*file)->append(Data(bytes.begin() + nineFrames, bytes.end())));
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

// Ended with fewer than ten frames (a stop, a full disk, a kill), which checkers and decoders reject: nothing
// is left in the folder, and the segment counts as having written none.
TEST_F(Mp3RecordingFileTest, ANewRecordingOfTooFewFramesLeavesNothing) {
    for (const std::size_t frames : {0, 1, 9}) {
        SCOPED_TRACE(std::to_string(frames) + " frames");
        {
            auto file = Mp3RecordingFile::create(documents() + "/nothing.mp3");
            ASSERT_TRUE(file);
            const Data bytes = encodedSecond(**file);
            ASSERT_TRUE((*file)->append(Data(
                bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(endOfFrames(bytes, frames)))));
            ASSERT_TRUE((*file)->finish());
            EXPECT_FALSE((*file)->wroteFrames());
            EXPECT_FALSE((*file)->path());
        }
        EXPECT_EQ(filesIn(documents()), 0u);
    }
}

// At the start, the hidden files recordings cut short left are removed; what only looks like one stays.
TEST_F(Mp3RecordingFileTest, TheLeftoversOfRecordingsCutShortAreRemoved) {
    const struct {
        std::string name;
        bool directory, removed;
    } cases[] = {
        {".recording-0123456789abcdef.mp3", false, true},
        {".recording-0123456789ABCDEF.mp3", false, false},
        {".recording-0123456789abcde.mp3", false, false},
        {".recording-0123456789abcdef.mp3.part", false, false},
        {"recording-0123456789abcdef.mp3", false, false},
        {".recording-00000000000000aa.mp3", true, false},
    };
    for (const auto& item : cases) {
        if (item.directory)
            std::filesystem::create_directory(documents() + "/" + item.name);
        else
            std::ofstream(documents() + "/" + item.name) << "bytes";
    }
    std::filesystem::create_symlink(documents() + "/recording-0123456789abcdef.mp3",
                                    documents() + "/.recording-fedcba9876543210.mp3");
    UnlistedFile::removeLeftovers(documents());
    for (const auto& item : cases)
        EXPECT_EQ(!std::filesystem::exists(documents() + "/" + item.name), item.removed) << item.name;
    EXPECT_TRUE(std::filesystem::is_symlink(documents() + "/.recording-fedcba9876543210.mp3"));
}

} // namespace

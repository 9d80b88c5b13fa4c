#include "platform/audio/MediaContentEnd.h"
#include "platform/foundation/FileDescriptor.h"
#include "recording/ContinuationBytes.h"
#include "recording/ContinuedFileBackup.h"
#include "recording/ImportedMp3.h"
#include "recording/Mp3FileLayout.h"
#include "recording/Mp3Probe.h"
#include "recording/Mp3RecordingFile.h"

#include "recording/FileSizeLimit.h"

#include "support/BytesRead.h"
#include "support/DataFolderTest.h"

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ZerosAfterAudioTest : public DataFolderTest {};

// Where the file's content ends, as the media reader finds it.
std::uint64_t contentEndOf(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return static_cast<std::uint64_t>(
        endOfContent(file.get(), static_cast<std::int64_t>(std::filesystem::file_size(path))));
}

// Zeros after the last frame (a crash, a preallocated copy; written out or a sparse file's hole) are no
// audio: the new frames go where the old ones stop, the zeros cut off, and the continuation reads them no
// more than the media reader does (once, holes passed over) and nothing past the bound it reads to. A cancel
// puts the file back as it was. So for a recording (no Info header) and a LAME file with its Info header.
TEST_F(ZerosAfterAudioTest, AContinuationStartsWhereTheFramesStopAndReadsTheZerosOnlyOnce) {
    const struct {
        std::string name;
        std::function<void(const std::string& path)> make;
    } kinds[] = {
        {"a recording",
         [](const std::string& path) {
             auto made = Mp3RecordingFile::create(path);
             ASSERT_TRUE(made);
             ASSERT_TRUE((*made)->append(continuationBytes(**made, 2)));
             ASSERT_TRUE((*made)->finish());
         }},
        {"a LAME file with an Info header",
         [](const std::string& path) { makeImportedMp3(path, 44100, 1, "-b 64", "0.3*sin(2*PI*330*t)", 2); }},
    };
    // Written zeros: more than the media reader's bound and its block, little disk; the 256 MiB of the
    // benchmark show the same. A hole: sixteen gibibytes, nothing on the disk.
    constexpr std::uint64_t writtenZeros = 2 << 20;
    constexpr std::uint64_t hole = std::uint64_t{16} << 30;
    const struct {
        std::string name;
        std::uint64_t zeros;
        bool written;
    } tails[] = {{"2 MiB of zeros", writtenZeros, true}, {"a 16 GiB hole", hole, false}};
    int number = 0;
    for (const auto& kind : kinds) {
        for (const auto& tail : tails) {
            SCOPED_TRACE(kind.name + " followed by " + tail.name);
            const std::string path = documents() + "/zeros" + std::to_string(++number) + ".mp3";
            kind.make(path);
            ASSERT_FALSE(HasFatalFailure());
            const auto audio = fileBytes(path);
            const double seconds = ffprobeDuration(path);
            const std::string plain = documents() + "/plain" + std::to_string(number) + ".mp3";
            std::filesystem::copy_file(path, plain);
            const std::uint64_t plainRead = continueAsTheScreenDoes(plain).bytesRead;
            if (tail.written) {
                std::ofstream(path, std::ios::app | std::ios::binary) << std::string(tail.zeros, '\0');
            } else {
                std::filesystem::resize_file(path, audio.size() + tail.zeros);
            }

            auto continuation = continueAsTheScreenDoes(path);
            ASSERT_TRUE(continuation.file);
            EXPECT_LE(continuation.bytesRead, plainRead + (tail.written ? tail.zeros : 0) +
                                                  zerosReadAfterContent + mediaContentEnd::blockBytes)
                << "read " << continuation.bytesRead << " bytes; without the zeros " << plainRead;
            const Data added = continuationBytes(*continuation.file);
            ASSERT_TRUE(continuation.file->append(added));
            ASSERT_TRUE(continuation.file->finish());
            continuation.file.reset();

            // The new frames begin where the old ones end: no zero between them, none after.
            const auto continued = fileBytes(path);
            ASSERT_EQ(continued.size(), audio.size() + added.size());
            EXPECT_EQ(continued[audio.size()], 0xFF) << "a frame begins where the old frames stop";
            EXPECT_TRUE(std::equal(added.begin(), added.end(), continued.begin() + std::ssize(audio)));
            EXPECT_EQ(mp3ValidatorComplaints(path), "");
            EXPECT_NEAR(ffprobeDuration(path), seconds + 1, 0.15);
            EXPECT_NEAR(lameDecodedSeconds(path), ffprobeDuration(path), 0.1);

            // Cancelled: the file is back at its length, the audio as it was and only zeros after it.
            auto restored = continuation.backup->restore();
            ASSERT_TRUE(restored) << restored.error().localizedDescription;
            EXPECT_EQ(std::filesystem::file_size(path), audio.size() + tail.zeros);
            EXPECT_LE(contentEndOf(path), audio.size());
            std::vector<std::uint8_t> front(audio.size());
            std::ifstream(path, std::ios::binary)
                .read(reinterpret_cast<char*>(front.data()), std::ssize(front));
            EXPECT_EQ(front, audio);
            std::filesystem::remove(path);
            std::filesystem::remove(plain);
        }
    }
}

// Cancel Recording at any point of a continuation puts the file back byte for byte, and a hole after the
// audio stays a hole (its blocks on the disk as few as before): whatever the continuation wrote (nothing, a
// frame, fewer bytes than the zeros a backup keeps, more, seconds), on a file that ends in its audio, in
// zeros written out or in a hole. The words that go to the console say so; when the disk refuses the length,
// they say what the file is instead.
TEST_F(ZerosAfterAudioTest, ACancelPutsTheFileBackByteForByteWhateverTheContinuationWrote) {
    const std::string made =
        makeImportedMp3(documents() + "/made.mp3", 44100, 1, "-b 64", "0.3*sin(2*PI*330*t)", 2);
    const auto audio = fileBytes(made);
    const struct {
        std::string name;
        std::uint64_t zeros;
        bool written;
    } tails[] = {
        {"its audio", 0, false}, {"100 KB of zeros", 100 * 1024, true}, {"a 1 GiB hole", 1 << 30, false}};
    // How many bytes of the continuation's stream are given to it: its whole frames among them are written.
    const struct {
        std::string name;
        std::function<std::size_t(const Data& stream)> count;
    } lengths[] = {
        {"nothing", [](const Data&) { return std::size_t{0}; }},
        {"one frame", [](const Data& stream) { return Mp3FrameHeader::parse(stream.data())->frameLength; }},
        {"fewer bytes than the zeros kept", [](const Data&) { return std::size_t{3000}; }},
        {"more bytes than the zeros kept", [](const Data&) { return std::size_t{6000}; }},
        {"three seconds", [](const Data& stream) { return stream.size(); }},
    };
    // Whether the file at path is the one made with zeros after its audio: byte for byte, its blocks on
    // the disk no more than before.
    const auto expectAsMade = [&audio](const std::string& path, std::uint64_t zeros, bool hole,
                                       blkcnt_t blocksBefore) {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        ASSERT_EQ(static_cast<std::uint64_t>(status.st_size), audio.size() + zeros);
        EXPECT_LE(status.st_blocks, blocksBefore) << "zeros written on the disk where there were none";
        // A hole is read as far as the next 64 KiB; past that the file holds no data at all.
        const std::uint64_t read =
            hole ? std::min<std::uint64_t>(audio.size() + zeros, (audio.size() | 0xFFFF) + 1)
                 : audio.size() + zeros;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(read));
        std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), bytes.begin())) << "the audio as it was";
        EXPECT_TRUE(
            std::all_of(bytes.begin() + std::ssize(audio), bytes.end(), [](auto byte) { return byte == 0; }));
        if (read < audio.size() + zeros) {
            const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            EXPECT_EQ(::lseek(file.get(), static_cast<off_t>(read), SEEK_DATA), -1) << "data in the hole";
        }
    };
    int number = 0;
    for (const auto& tail : tails) {
        for (const auto& length : lengths) {
            SCOPED_TRACE("a file ending in " + tail.name + ", continued by " + length.name);
            const std::string path = documents() + "/Memo" + std::to_string(++number) + ".mp3";
            const std::string name = "Memo" + std::to_string(number) + ".mp3";
            std::filesystem::copy_file(made, path);
            if (tail.written)
                std::ofstream(path, std::ios::app | std::ios::binary) << std::string(tail.zeros, '\0');
            else
                std::filesystem::resize_file(path, audio.size() + tail.zeros);
            struct stat before {};
            ASSERT_EQ(::stat(path.c_str(), &before), 0);

            auto continuation = continueAsTheScreenDoes(path);
            ASSERT_TRUE(continuation.file);
            const Data stream = continuationBytes(*continuation.file, 3);
            const Data given(stream.begin(),
                             stream.begin() + static_cast<std::ptrdiff_t>(length.count(stream)));
            ASSERT_TRUE(continuation.file->append(given));
            ASSERT_TRUE(continuation.file->finish());
            continuation.file.reset();
            // The zeros went at the first frame, however few frames followed.
            const auto continued = std::filesystem::file_size(path);
            if (given.empty()) {
                EXPECT_EQ(continued, audio.size() + tail.zeros);
            } else {
                EXPECT_GT(continued, audio.size());
                EXPECT_LE(continued, audio.size() + given.size());
            }

            auto restored = continuation.backup->restore();
            ASSERT_TRUE(restored) << restored.error().localizedDescription;
            EXPECT_EQ(*restored, name + (given.empty() ? " is as it was" : " is back as it was") +
                                     " before the recording");
            expectAsMade(path, tail.zeros, !tail.written, before.st_blocks);
            std::filesystem::remove(path);
        }
    }

    // The disk refuses the old length (here the file-size limit): the audio is back, the zeros are not, and
    // the words say so.
    const std::string path = documents() + "/Refused.mp3";
    std::filesystem::copy_file(made, path);
    std::filesystem::resize_file(path, audio.size() + (1 << 30));
    auto continuation = continueAsTheScreenDoes(path);
    ASSERT_TRUE(continuation.file);
    ASSERT_TRUE(continuation.file->append(continuationBytes(*continuation.file, 0.1)));
    ASSERT_TRUE(continuation.file->finish());
    continuation.file.reset();
    {
        FileSizeLimit diskFull(1 << 20);
        auto restored = continuation.backup->restore();
        ASSERT_FALSE(restored);
        EXPECT_EQ(
            restored.error().localizedDescription,
            "Cannot put Refused.mp3 back as it was (Cannot set the length of Refused.mp3: File too large): "
            "its audio is back as it was, without the 1073741824 bytes of zeros that followed it");
    }
    EXPECT_EQ(fileBytes(path), audio);
}

} // namespace

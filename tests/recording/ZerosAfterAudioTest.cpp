#include "platform/audio/MediaContentEnd.h"
#include "platform/foundation/FileDescriptor.h"
#include "recording/ContinuationBytes.h"
#include "recording/ContinuedFileBackup.h"
#include "recording/ImportedMp3.h"
#include "recording/Mp3FileLayout.h"
#include "recording/Mp3Probe.h"
#include "recording/Mp3RecordingFile.h"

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

namespace {

class ZerosAfterAudioTest : public DataFolderTest {};

// Continue Rec as the recording screen reads the file: the layout from a true header, else by a walk, the
// backup, then the file opened for the first segment.
struct Continuation {
    std::optional<ContinuedFileBackup> backup;
    std::unique_ptr<Mp3RecordingFile> file;
    std::uint64_t bytesRead = 0;
};

Continuation continueAsTheScreenDoes(const std::string& path) {
    Continuation continuation;
    const auto before = bytesReadByThisThread();
    auto stated = Mp3FileLayout::readFromHeader(path);
    EXPECT_TRUE(stated) << stated.error().localizedDescription;
    auto backup =
        stated && *stated ? ContinuedFileBackup::take(path, **stated) : ContinuedFileBackup::take(path);
    EXPECT_TRUE(backup) << backup.error().localizedDescription;
    if (!backup) return continuation;
    auto file = Mp3RecordingFile::open(path, backup->layout() ? &*backup->layout() : nullptr);
    EXPECT_TRUE(file) << file.error().localizedDescription;
    continuation.bytesRead = bytesReadByThisThread() - before;
    continuation.backup = std::move(*backup);
    if (file) continuation.file = std::move(*file);
    return continuation;
}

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

} // namespace

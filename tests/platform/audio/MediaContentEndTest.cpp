#include "platform/audio/MediaContentEnd.h"

#include "platform/audio/MediaDecoder.h"
#include "platform/audio/Mp3FrameWalk.h"
#include "support/AudioFixtures.h"
#include "support/BytesRead.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A file of pieces written at their offsets, the rest holes up to its size.
std::int64_t endOfContentOf(const std::string& path,
                            const std::vector<std::pair<std::int64_t, std::string>>& pieces,
                            std::int64_t size) {
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(file, 0);
    for (const auto& [offset, bytes] : pieces)
        EXPECT_EQ(::pwrite(file, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(::ftruncate(file, size), 0);
    const std::int64_t end = endOfContent(file, size);
    ::close(file);
    return end;
}

TEST(MediaContentEndTest, TheContentEndsAfterTheLastByteThatIsNotZeroWhereverHolesAndZerosLie) {
    TemporaryFolder folder;
    const std::int64_t mebibyte = 1 << 20;
    const std::string zeros(3 * mebibyte, '\0');
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, std::string>> pieces;
        std::int64_t size;
        std::int64_t end;
    };
    const std::vector<Case> cases{
        {"an empty file", {}, 0, 0},
        {"content to the end", {{0, "abc"}}, 3, 3},
        {"zeros written after it", {{0, "abc"}, {3, zeros}}, 3 + 3 * mebibyte, 3},
        {"a hole after it", {{0, "abc"}}, 2048 * mebibyte, 3},
        {"a byte between holes", {{8 * mebibyte, "x"}}, 2048 * mebibyte, 8 * mebibyte + 1},
        {"content, a hole, content ending in zeros",
         {{0, "abc"}, {16 * mebibyte, std::string("de\0\0", 4)}},
         32 * mebibyte,
         16 * mebibyte + 2},
        {"zeros written alone", {{0, zeros}}, 3 * mebibyte, 0},
        {"a hole alone", {}, 2048 * mebibyte, 0},
    };
    for (const Case& item : cases)
        EXPECT_EQ(endOfContentOf(folder.file("file"), item.pieces, item.size), item.end) << item.what;
}

// An end found before is taken only for the same file unchanged since: another file at the path, another
// length or another modification time is looked at anew (the end handed on here is false, to tell which).
TEST(MediaContentEndTest, AnEndFoundBeforeHoldsOnlyForTheSameFileUnchanged) {
    TemporaryFolder folder;
    const std::string path = folder.file("file");
    const std::string content = std::string("abcd") + std::string(100, '\0');
    const auto write = [](const std::string& at, const std::string& bytes) {
        const int file = ::open(at.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(file);
    };
    const auto endFound = [&](const FoundContentEnd* known) {
        const int file = ::open(path.c_str(), O_RDONLY);
        struct stat status {};
        EXPECT_EQ(::fstat(file, &status), 0);
        const FoundContentEnd found = findContentEnd(file, status, known);
        ::close(file);
        return found;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::int64_t end;
    };
    const std::vector<Case> cases{
        {"the same file, unchanged", [] {}, 1},
        {"a longer file", [&] { write(path, content + "e"); }, 105},
        {"another file at the path",
         [&] {
             // Made beside it first, so that it cannot take the first one's inode.
             write(folder.file("other"), content);
             std::filesystem::rename(folder.file("other"), path);
         },
         4},
        {"the same length written again",
         [&] {
             std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                                        std::chrono::seconds(5));
         },
         4},
    };
    for (const Case& item : cases) {
        write(path, content);
        FoundContentEnd known = endFound(nullptr);
        ASSERT_EQ(known.end, 4);
        known.end = 1;
        item.change();
        EXPECT_EQ(endFound(&known).end, item.end) << item.what;
    }
}

// Those who ask for a file's end side by side (the recorder's layout and the media reader, on a file to be
// continued) read its zeros once between them, however their looks overlap; a file changed since is looked
// at anew.
TEST(MediaContentEndTest, LooksAtTheSameFileSideBySideReadItsZerosOnce) {
    TemporaryFolder folder;
    const std::string path = folder.file("file");
    const std::int64_t zeros = 8 << 20;
    {
        std::ofstream file(path, std::ios::binary);
        file << "abc" << std::string(static_cast<std::size_t>(zeros), '\0');
    }
    const auto lookSideBySide = [&] {
        std::vector<std::int64_t> ends(4);
        const auto before = bytesReadByThisProcess();
        {
            std::vector<std::jthread> lookers;
            for (auto& end : ends)
                lookers.emplace_back([&path, &end] {
                    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                    struct stat status {};
                    EXPECT_EQ(::fstat(file, &status), 0);
                    end = findContentEnd(file, status).end;
                    ::close(file);
                });
        }
        for (const std::int64_t end : ends)
            EXPECT_EQ(end, 3);
        return bytesReadByThisProcess() - before;
    };
    // The count read from /proc takes a few hundred bytes of its own.
    const std::uint64_t countItself = 4096;
    EXPECT_LE(lookSideBySide(), static_cast<std::uint64_t>(zeros + 3) + countItself);
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    EXPECT_GE(lookSideBySide(), static_cast<std::uint64_t>(zeros)) << "a changed file was not looked at anew";
}

// A recording followed by gigabytes of zeros reads as the recording followed by a few: what FFmpeg finds in
// it, measured and decoded in moments, and walked to its last frame.
TEST(MediaContentEndTest, ARecordingFollowedByGigabytesOfZerosReadsAsOneFollowedByAFew) {
    TemporaryFolder folder;
    const std::string fewZeros = folder.file("few.mp3");
    makeAudioFile(fewZeros, squareWave(0.5), 2.0, 16000, 1, "-b:a 32k -write_xing 0 -id3v2_version 0");
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(fewZeros));
    std::filesystem::copy_file(fewZeros, folder.file("many.mp3"));
    std::filesystem::resize_file(fewZeros, static_cast<std::uintmax_t>(bytes + 1000));
    std::filesystem::resize_file(folder.file("many.mp3"), std::uintmax_t{2} << 30);

    const auto few = MediaDecoder::mapPackets(fewZeros);
    const auto many = MediaDecoder::mapPackets(folder.file("many.mp3"));
    ASSERT_TRUE(few && many);
    EXPECT_EQ(many->totalTicks, few->totalTicks);
    EXPECT_EQ(many->entries.size(), few->entries.size());
    const auto decodedFrames = [](const std::string& path) {
        auto decoder = MediaDecoder::open(path);
        EXPECT_TRUE(decoder);
        std::vector<std::int16_t> block(4096);
        std::size_t frames = 0;
        for (auto read = (*decoder)->read(block.data(), block.size()); read && *read > 0;
             read = (*decoder)->read(block.data(), block.size()))
            frames += *read;
        return frames;
    };
    EXPECT_EQ(decodedFrames(folder.file("many.mp3")), decodedFrames(fewZeros));
    int walked = 0;
    EXPECT_TRUE(walkMp3Frames(folder.file("many.mp3"), probedPackets(fewZeros).front().position,
                              [&](const Mp3Frame&) { return ++walked > 0; }));
    EXPECT_GT(walked, 50);
}

} // namespace

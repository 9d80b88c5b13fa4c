#include "platform/net/HTTPBodyReader.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Everything the reader gives, read in blocks of that size; the error text of a failed read instead.
std::string readAll(HTTPBodyReader& reader, std::size_t blockSize) {
    std::string bytes;
    std::string block(blockSize, '\0');
    for (;;) {
        auto read = reader.read(block.data(), block.size());
        if (!read) return "error: " + read.error().localizedDescription;
        if (*read == 0) return bytes;
        bytes.append(block.data(), *read);
    }
}

TEST(HTTPBodyReaderTest, ARangeOfAFileReadsOnlyThoseBytesAndAgainAfterARewind) {
    TemporaryFolder folder;
    const std::string path = folder.file("take.mp3");
    writeTextFile(path, "0123456789");
    struct Case {
        std::int64_t offset;
        std::int64_t length;
        std::string bytes;
    };
    for (const auto& item :
         {Case{0, 10, "0123456789"}, Case{3, 4, "3456"}, Case{9, 1, "9"}, Case{10, 0, ""}}) {
        SCOPED_TRACE(item.offset);
        auto ranged = HTTPBodyReader::open(HTTPBody::fromFileRange(path, item.offset, item.length));
        ASSERT_TRUE(ranged);
        EXPECT_EQ((*ranged)->length(), item.length);
        EXPECT_EQ(readAll(**ranged, 3), item.bytes);
        (*ranged)->rewind();
        EXPECT_EQ(readAll(**ranged, 64), item.bytes);
    }
}

TEST(HTTPBodyReaderTest, ARangeBeyondTheFilesEndIsRefusedWhenOpened) {
    TemporaryFolder folder;
    const std::string path = folder.file("take.mp3");
    writeTextFile(path, "0123456789");
    for (const auto& [offset, length] :
         {std::pair<std::int64_t, std::int64_t>{8, 3}, {11, 0}, {-1, 2}, {0, -1}}) {
        SCOPED_TRACE(offset);
        const auto reader = HTTPBodyReader::open(HTTPBody::fromFileRange(path, offset, length));
        ASSERT_FALSE(reader);
        EXPECT_NE(reader.error().localizedDescription.find(path), std::string::npos);
    }
}

// An upload of what is not a regular file is refused when opened, never waited on (a FIFO nobody writes).
TEST(HTTPBodyReaderTest, AnythingButARegularFileIsRefusedAtOnce) {
    TemporaryFolder folder;
    const std::string fifo = folder.file("x.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, folder.path()}) {
        SCOPED_TRACE(path);
        const auto reader = HTTPBodyReader::open(HTTPBody::fromFileRange(path, 0, 0));
        ASSERT_FALSE(reader);
        EXPECT_NE(reader.error().localizedDescription.find(path), std::string::npos);
    }
}

} // namespace

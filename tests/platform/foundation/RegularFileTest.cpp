/*
 * Tests openRegularFile against every kind of thing that can sit at a path. Only regular files,
 * existing or newly created, may open, and they must come back in blocking mode. FIFOs, folders
 * and devices must fail at once with EINVAL, and a missing file with ENOENT. A table drives the
 * cases, and each failure's message must contain the expected text.
 */
#include "platform/foundation/RegularFile.h"

#include "support/TemporaryFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Whatever lies at a path, opening never waits: only a regular file opens, for reading or for writing.
TEST(RegularFileTest, OnlyARegularFileOpensAndNothingElseMakesItWait) {
    TemporaryFolder folder;
    const std::string regular = folder.path() + "/take.mp3";
    // The temporary stream writes the file and closes it at the end of the statement.
    std::ofstream(regular) << "sound";
    const std::string fifo = folder.path() + "/x.mp3";
    // A FIFO with no other end: a plain open of it waits until a peer appears.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string name;
        std::string path;
        int flags;
        int expectedCode; // 0: opens
        std::string expectedMessage;
    } cases[] = {
        {"a regular file, read", regular, O_RDONLY, 0, ""},
        {"a regular file, written", regular, O_WRONLY, 0, ""},
        {"a new file, made", folder.path() + "/new.mp3", O_WRONLY | O_CREAT, 0, ""},
        {"a FIFO without writer, read", fifo, O_RDONLY, EINVAL, "x.mp3 is not a regular file"},
        {"a FIFO without reader, written", fifo, O_WRONLY | O_CREAT, EINVAL, "x.mp3 is not a regular file"},
        {"a folder", folder.path(), O_RDONLY, EINVAL, "is not a regular file"},
        {"a device", "/dev/null", O_RDONLY, EINVAL, "null is not a regular file"},
        {"nothing", folder.path() + "/missing.mp3", O_RDONLY, ENOENT, "Cannot open missing.mp3: "},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        auto opened = openRegularFile(item.path, item.flags, 0644);
        if (item.expectedCode == 0) {
            ASSERT_TRUE(opened) << opened.error().localizedDescription;
            EXPECT_TRUE(opened->isOpen());
            // Any non-blocking mode used while opening must be gone from the returned descriptor.
            EXPECT_EQ(::fcntl(opened->get(), F_GETFL) & O_NONBLOCK, 0) << "blocking once open";
            continue;
        }
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code, item.expectedCode);
        EXPECT_NE(opened.error().localizedDescription.find(item.expectedMessage), std::string::npos)
            << opened.error().localizedDescription;
    }
}

} // namespace

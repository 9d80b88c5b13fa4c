/*
 * Exercises FTPClient::uploadFile against a live FTPTestServer. The large test uploads 16 MiB from
 * a worker thread while a repeating timer on the main run loop samples client.progress(), so
 * progress is read while the upload updates it. The samples must never fall or leave the range 0
 * to 1, and must end at exactly 1 with bytesProcessed equal to the file's size. The file must land
 * in the destination folder under its local name, arriving by a rename to that path. An empty file
 * still ends at full progress, and each failed upload gives false with exactly one console line
 * that names the local file and leaves out the password.
 */
#include "platform/kits/ftp/FTPClient.h"

#include "platform/foundation/NSTimer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"

#include "support/ConsoleCapture.h"
#include "support/FTPTestServer.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

std::string randomBytes(std::size_t count) {
    // The fixed seed makes the bytes the same on every run; each cast keeps the low 8 bits of a
    // 32-bit draw.
    std::mt19937 generator(7);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

TEST(FTPClientConcurrencyTest, UploadsIntoTheFolderUnderTheFilesNameWithProgressReadableMeanwhile) {
    FTPTestServer server;
    TemporaryFolder local;
    std::filesystem::create_directories(server.root() + "/up/inner");
    const std::string bytes = randomBytes(16 * 1024 * 1024);
    writeTextFile(local.file("my recording.mp3"), bytes);

    FTPClient client;
    // The destination's doubled slashes and trailing blank still lead to /up/inner, as the checks
    // below show.
    const FTPServer destination = FTPServer::serverWithDestination(
        server.location() + "//up//inner/ ", FTPTestServer::writer.name, FTPTestServer::writer.password);
    // done crosses threads and so is atomic; uploaded is a plain bool read only after join, which
    // orders its write before the read.
    std::atomic<bool> done{false};
    bool uploaded = false;
    std::thread uploader([&] {
        uploaded = client.uploadFile(local.file("my recording.mp3"), destination);
        done = true;
    });
    // Read as the upload screen does: a repeating timer on the main run loop.
    std::vector<double> seen;
    const auto timer = NSTimer::scheduledTimerWithTimeInterval(
        0.01, true, [&](NSTimer&) { seen.push_back(client.progress().progress); });
    // Timer callbacks run on this thread while the upload runs on the other, so progress() is read
    // during the upload's writes.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 60));
    // The timer stops before the join, so no sample is taken after the loop ends.
    timer->invalidate();
    uploader.join();

    EXPECT_TRUE(uploaded);
    // Compared with EXPECT_TRUE so that a mismatch does not print both 16 MiB strings.
    EXPECT_TRUE(readTextFile(server.root() + "/up/inner/my recording.mp3") == bytes);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    for (double value : seen)
        EXPECT_TRUE(value >= 0 && value <= 1) << value;
    EXPECT_EQ(client.progress().progress, 1.0);
    EXPECT_EQ(client.progress().bytesProcessed, bytes.size());
    const auto requests = server.requests();
    // The record of RNTO to the final path with reply 250 shows that the file arrived by a rename
    // into place.
    EXPECT_NE(std::find(requests.begin(), requests.end(),
                        FTPRequestRecord{"writer", "RNTO", "/up/inner/my recording.mp3", "250"}),
              requests.end());
}

TEST(FTPClientConcurrencyTest, AnEmptyFileEndsAtFullProgress) {
    FTPTestServer server;
    TemporaryFolder local;
    writeTextFile(local.file("empty.mp3"), "");
    FTPClient client;
    // A fresh client reports 0 before any upload; sending zero bytes must still move it to 1.
    EXPECT_EQ(client.progress().progress, 0.0);
    EXPECT_TRUE(client.uploadFile(local.file("empty.mp3"), FTPServer::serverWithDestination(
                                                               server.location(), FTPTestServer::writer.name,
                                                               FTPTestServer::writer.password)));
    EXPECT_EQ(client.progress().progress, 1.0);
    EXPECT_EQ(std::filesystem::file_size(server.root() + "/empty.mp3"), 0u);
}

TEST(FTPClientConcurrencyTest, AFailedUploadIsFalseWithAConsoleLineNamingTheFile) {
    FTPTestServer server;
    TemporaryFolder local;
    writeTextFile(local.file("a.mp3"), "abc");
    struct Case {
        std::string name;
        std::string path;
        FTPServer destination;
    };
    const std::string location = server.location();
    const Case cases[] = {
        {"wrong password", local.file("a.mp3"),
         FTPServer::serverWithDestination(location, "writer", "wrong-secret")},
        {"read-only user", local.file("a.mp3"),
         FTPServer::serverWithDestination(location, FTPTestServer::reader.name,
                                          FTPTestServer::reader.password)},
        {"missing folder", local.file("a.mp3"),
         FTPServer::serverWithDestination(location + "/missing", "writer", FTPTestServer::writer.password)},
        {"missing local file", local.file("gone.mp3"),
         FTPServer::serverWithDestination(location, "writer", FTPTestServer::writer.password)},
        {"a folder", local.path(),
         FTPServer::serverWithDestination(location, "writer", FTPTestServer::writer.password)},
    };
    for (const Case& example : cases) {
        // Each case gets a fresh capture and client, so lines from one case cannot count toward
        // the next.
        ConsoleCapture console;
        FTPClient client;
        EXPECT_FALSE(client.uploadFile(example.path, example.destination)) << example.name;
        ASSERT_EQ(console.lines().size(), 1u) << example.name;
        EXPECT_NE(console.lines()[0].find(lastPathComponent(example.path)), std::string::npos)
            << example.name;
        EXPECT_EQ(console.lines()[0].find(example.destination.password), std::string::npos) << example.name;
    }
    // No failing case leaves even a partial a.mp3 at the destination.
    EXPECT_FALSE(std::filesystem::exists(server.root() + "/a.mp3"));

    // With the server stopped, nothing answers the connection, and the call must still give false.
    server.stop();
    FTPClient client;
    ConsoleCapture console;
    EXPECT_FALSE(
        client.uploadFile(local.file("a.mp3"), FTPServer::serverWithDestination(location, "writer", "x")));
}

} // namespace

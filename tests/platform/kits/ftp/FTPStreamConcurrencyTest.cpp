#include "FTPStreamDriver.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/kits/ReplacingUpload.h"
#include "platform/kits/ftp/CFFTPCreateParsedResourceListing.h"
#include "platform/kits/ftp/CFReadStream.h"
#include "platform/kits/ftp/CFWriteStream.h"
#include "support/FTPTestServer.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <random>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using Event = NSStreamEvent;

const FTPCredentials writerLogin{FTPTestServer::writer.name, FTPTestServer::writer.password};
const FTPCredentials readerLogin{FTPTestServer::reader.name, FTPTestServer::reader.password};
const FTPCredentials anonymousLogin{};

std::string randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

std::vector<FTPListingEntry> entriesInListing(const std::string& listing) {
    std::vector<FTPListingEntry> entries;
    std::size_t offset = 0;
    while (offset < listing.size()) {
        std::optional<FTPListingEntry> entry;
        const long used = CFFTPCreateParsedResourceListing(
            reinterpret_cast<const std::uint8_t*>(listing.data()) + offset, listing.size() - offset, entry);
        EXPECT_GT(used, 0) << listing.substr(offset);
        if (used <= 0) break;
        if (entry) entries.push_back(*entry);
        offset += static_cast<std::size_t>(used);
    }
    return entries;
}

std::shared_ptr<FTPStreamDriver>
read(const std::string& url, const FTPCredentials& login,
     FTPStreamDriver::AtEndOfData atEnd = FTPStreamDriver::AtEndOfData::close) {
    return drive(CFReadStreamCreateWithFTPURL(URL::URLWithString(url)), login,
                 std::make_shared<FTPStreamDriver>(std::string(), atEnd));
}

std::shared_ptr<FTPStreamDriver> write(const std::string& url, const FTPCredentials& login,
                                       const std::string& bytes) {
    return drive(CFWriteStreamCreateWithFTPURL(URL::URLWithString(url)), login,
                 std::make_shared<FTPStreamDriver>(bytes));
}

bool hasRequest(const FTPTestServer& server, const FTPRequestRecord& wanted) {
    const auto requests = server.requests();
    return std::find(requests.begin(), requests.end(), wanted) != requests.end();
}

TEST(FTPStreamConcurrencyTest, ListsAFolderAndEndsWithAReadOfZero) {
    FTPTestServer server;
    writeTextFile(server.root() + "/a.mp3", "abc");
    writeTextFile(server.root() + "/b c.mp3", "");
    std::filesystem::create_directory(server.root() + "/Music");
    std::filesystem::create_symlink("a.mp3", server.root() + "/latest");

    const auto driver = read(server.url("/"), writerLogin);
    EXPECT_EQ(driver->events.front(), Event::openCompleted);
    EXPECT_EQ(driver->events.back(), Event::hasBytesAvailable);
    EXPECT_EQ(driver->lastRead, 0);
    EXPECT_TRUE(hasRequest(server, {"writer", "LIST", "/", "226"}));

    // The server's own lines, as the parser reads them.
    const passwd* account = ::getpwuid(::geteuid());
    const std::string owner = account ? account->pw_name : std::to_string(::geteuid());
    const auto entries = entriesInListing(driver->bytesRead);
    ASSERT_EQ(entries.size(), 4u) << driver->bytesRead;
    const std::vector<std::tuple<std::string, FTPResourceType, std::optional<std::string>>> expected = {
        {"Music", FTPResourceType::folder, std::nullopt},
        {"a.mp3", FTPResourceType::file, std::nullopt},
        {"b c.mp3", FTPResourceType::file, std::nullopt},
        {"latest", FTPResourceType::link, "a.mp3"},
    };
    for (std::size_t index = 0; index < entries.size(); ++index) {
        EXPECT_EQ(std::tie(entries[index].name, entries[index].type, entries[index].link), expected[index]);
        EXPECT_EQ(entries[index].owner, owner);
        EXPECT_TRUE(entries[index].modDate);
    }
    EXPECT_EQ(entries[1].size, 3u);

    // A URL without a path lists the login folder too.
    EXPECT_EQ(entriesInListing(read(server.url(""), writerLogin)->bytesRead).size(), 4u);
}

TEST(FTPStreamConcurrencyTest, AListingThatComesInPiecesIsReadWhole) {
    FTPTestServer server;
    std::string listing;
    for (int index = 0; index < 1500; ++index)
        listing += "-rw-r--r--   1 writer   writer       1000 Jan 02  2020 recording " +
                   std::to_string(index) + ".mp3\r\n";
    server.setListing("/many", listing, 20000);

    const auto driver = read(server.url("/many/"), writerLogin);
    // A listing comes as the server sent it: a "\r" may belong to a name, so no line end is rewritten.
    EXPECT_TRUE(driver->bytesRead == listing);
    EXPECT_GT(driver->reads, 1u);
    EXPECT_LE(driver->largestRead, CFReadStream::maximumReadLength);
    EXPECT_EQ(entriesInListing(driver->bytesRead).size(), 1500u);
}

TEST(FTPStreamConcurrencyTest, FetchesFilesByteForByte) {
    FTPTestServer server;
    std::filesystem::create_directory(server.root() + "/My Folder");
    const std::string large = randomBytes(3 * 1024 * 1024 + 7, 1);
    writeTextFile(server.root() + "/My Folder/large file.mp3", large);
    writeTextFile(server.root() + "/empty.mp3", "");

    const auto driver = read(server.url("/My%20Folder/large%20file.mp3"), writerLogin);
    EXPECT_EQ(driver->bytesRead.size(), large.size());
    EXPECT_TRUE(driver->bytesRead == large);
    EXPECT_LE(driver->largestRead, CFReadStream::maximumReadLength);
    EXPECT_TRUE(hasRequest(server, {"writer", "RETR", "/My Folder/large file.mp3", "226"}));

    const auto empty = read(server.url("/empty.mp3"), writerLogin);
    EXPECT_EQ(empty->events, (std::vector<Event>{Event::openCompleted, Event::hasBytesAvailable}));
    EXPECT_EQ(empty->lastRead, 0);
}

TEST(FTPStreamConcurrencyTest, AStreamLeftOpenAtTheEndHearsEndEncountered) {
    FTPTestServer server;
    writeTextFile(server.root() + "/a.mp3", "abc");
    const auto driver = read(server.url("/a.mp3"), writerLogin, FTPStreamDriver::AtEndOfData::keepOpen);
    EXPECT_EQ(driver->bytesRead, "abc");
    EXPECT_EQ(driver->events, (std::vector<Event>{Event::openCompleted, Event::hasBytesAvailable,
                                                  Event::hasBytesAvailable, Event::endEncountered}));
}

TEST(FTPStreamConcurrencyTest, AnEmptyUserNameLogsInAnonymously) {
    FTPTestServer server;
    writeTextFile(server.root() + "/a.mp3", "abc");
    EXPECT_EQ(read(server.url("/a.mp3"), anonymousLogin)->bytesRead, "abc");
    EXPECT_TRUE(hasRequest(server, {"", "USER", "anonymous", "331"}));
}

TEST(FTPStreamConcurrencyTest, FailuresAreErrorEvents) {
    FTPTestServer server;
    std::filesystem::create_directory(server.root() + "/folder");
    const std::string unusedPort = [] {
        FTPTestServer stopped;
        stopped.stop();
        return stopped.location();
    }();
    struct Case {
        std::string name;
        std::string url;
        FTPCredentials login;
    };
    const Case cases[] = {
        {"wrong password", server.url("/"), {"writer", "wrong"}},
        {"unknown user", server.url("/"), {"nobody", "x"}},
        {"missing file", server.url("/missing.mp3"), writerLogin},
        {"missing folder", server.url("/missing/"), writerLogin},
        {"a folder fetched as a file", server.url("/folder"), writerLogin},
        {"stopped server", "ftp://" + unusedPort + "/", writerLogin},
        {"not ftp", "http://" + server.location() + "/", writerLogin},
        {"user information in the URL", "ftp://writer:writer-secret@" + server.location() + "/", {}},
        {"line break in the path", server.url("/a%0AMKD%20x"), writerLogin},
        {"line break in the password", server.url("/"), {"writer", "writer-secret\r\nDELE x"}},
    };
    for (const Case& example : cases) {
        const auto stream = CFReadStreamCreateWithFTPURL(URL::URLWithString(example.url));
        const auto driver = drive(stream, example.login);
        EXPECT_EQ(driver->events, std::vector<Event>{Event::errorOccurred}) << example.name;
        EXPECT_TRUE(stream->streamError()) << example.name;
        EXPECT_EQ(stream->streamStatus(), NSStreamStatus::closed) << example.name;
    }
    for (const FTPRequestRecord& request : server.requests())
        EXPECT_NE(request.command, "MKD");
    EXPECT_FALSE(hasRequest(server, {"writer", "DELE", "/x", "250"}));
}

TEST(FTPStreamConcurrencyTest, ClosingOrDroppingAStreamMidwayEndsItQuietly) {
    FTPTestServer server;
    writeTextFile(server.root() + "/large.mp3", randomBytes(8 * 1024 * 1024, 2));

    // Closed in its first has-bytes event: nothing more is heard.
    class CloseOnFirstBytes : public NSStreamDelegate {
      public:
        void stream(FTPStream& aStream, NSStreamEvent eventCode) override {
            events.push_back(eventCode);
            if (eventCode == NSStreamEvent::hasBytesAvailable) aStream.close();
        }
        std::vector<NSStreamEvent> events;
    };
    const auto delegate = std::make_shared<CloseOnFirstBytes>();
    auto stream = CFReadStreamCreateWithFTPURL(URL::URLWithString(server.url("/large.mp3")));
    stream->setDelegate(delegate);
    stream->scheduleInRunLoop(RunLoop::main());
    stream->open();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->events.size() == 2; }, 30));
    RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(delegate->events, (std::vector<Event>{Event::openCompleted, Event::hasBytesAvailable}));

    // Dropped while bytes are on their way: the worker ends with it.
    auto dropped = CFReadStreamCreateWithFTPURL(URL::URLWithString(server.url("/large.mp3")));
    dropped->setDelegate(delegate);
    dropped->scheduleInRunLoop(RunLoop::main());
    dropped->open();
    dropped.reset();
    RunLoop::main().runUntil([] { return false; }, 0.2);
}

TEST(FTPStreamConcurrencyTest, StoresFilesThatAreCompleteWhenTheStreamCloses) {
    FTPTestServer server;
    std::filesystem::create_directory(server.root() + "/up");
    const std::string bytes = randomBytes(1024 * 1024 + 3, 3);

    const auto driver = write(server.url("/up/my%20picture.png"), writerLogin, bytes);
    EXPECT_EQ(driver->events.front(), Event::openCompleted);
    EXPECT_EQ(driver->events.back(), Event::hasSpaceAvailable);
    EXPECT_TRUE(readTextFile(server.root() + "/up/my picture.png") == bytes);
    // Stored under a temporary name beside it, renamed onto it once whole.
    EXPECT_TRUE(hasRequest(server, {"writer", "RNTO", "/up/my picture.png", "250"}));

    const auto empty = write(server.url("/up/empty.png"), writerLogin, "");
    EXPECT_EQ(empty->events, (std::vector<Event>{Event::openCompleted, Event::hasSpaceAvailable}));
    EXPECT_TRUE(std::filesystem::is_regular_file(server.root() + "/up/empty.png"));
    EXPECT_EQ(std::filesystem::file_size(server.root() + "/up/empty.png"), 0u);
}

TEST(FTPStreamConcurrencyTest, AStoreDroppedUnclosedMidFileIsGivenUp) {
    FTPTestServer server;
    const std::string onDisk = server.root() + "/dropped.png";
    const auto driver = std::make_shared<FTPStreamDriver>(randomBytes(8 * 1024 * 1024, 4));
    auto stream = CFWriteStreamCreateWithFTPURL(URL::URLWithString(server.url("/dropped.png")));
    stream->setProperty(writerLogin.userName, kCFStreamPropertyFTPUserName);
    stream->setProperty(writerLogin.password, kCFStreamPropertyFTPPassword);
    stream->setDelegate(driver);
    stream->scheduleInRunLoop(RunLoop::main());
    stream->open();
    // The bytes go under a temporary name beside the file's until the server confirmed them whole.
    const auto made = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(server.root()))
            if (ReplacingUpload::isTemporaryName(entry.path().filename().string()))
                names.push_back(entry.path().filename().string());
        return names;
    };
    // The driver writes only on the run loop, so the file is partly sent here.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            const auto names = made();
            std::error_code error;
            return names.size() == 1 &&
                   std::filesystem::file_size(server.root() + "/" + names[0], error) > 0 && !error;
        },
        30));
    stream.reset();
    DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(20));
    EXPECT_FALSE(std::filesystem::exists(onDisk));
    EXPECT_TRUE(made().empty());
    EXPECT_FALSE(driver->finished);
}

TEST(FTPStreamConcurrencyTest, AStoreThatTheServerRefusesIsAnErrorEvent) {
    FTPTestServer server;
    struct Case {
        std::string name;
        std::string path;
        FTPCredentials login;
    };
    for (const Case& example : {Case{"wrong password", "/x.png", {"writer", "wrong"}},
                                Case{"read-only user", "/x.png", readerLogin},
                                Case{"missing folder", "/missing/x.png", writerLogin}}) {
        const auto driver = write(server.url(example.path), example.login, "bytes");
        EXPECT_EQ(driver->events, std::vector<Event>{Event::errorOccurred}) << example.name;
    }
    EXPECT_FALSE(std::filesystem::exists(server.root() + "/x.png"));
}

TEST(FTPStreamConcurrencyTest, AFolderURLMakesTheFolderWhenOpened) {
    FTPTestServer server;
    std::filesystem::create_directory(server.root() + "/parent");

    const auto made = write(server.url("/parent/New%20Folder/"), writerLogin, "");
    EXPECT_EQ(made->events, (std::vector<Event>{Event::openCompleted, Event::endEncountered}));
    EXPECT_TRUE(std::filesystem::is_directory(server.root() + "/parent/New Folder"));
    EXPECT_TRUE(hasRequest(server, {"writer", "MKD", "/parent/New Folder", "257"}));

    for (const FTPCredentials& login : {writerLogin, readerLogin}) {
        const auto refused = write(server.url("/parent/New%20Folder/"), login, ""); // exists; no rights
        EXPECT_EQ(refused->events, std::vector<Event>{Event::errorOccurred}) << login.userName;
    }
    EXPECT_EQ(write(server.url("/"), writerLogin, "")->events, std::vector<Event>{Event::errorOccurred});
}

} // namespace

/*
 * Runs CFURLDestroyResource against a live FTPTestServer whose root is a local folder, so each
 * result is checked both on disk and in the server's log of requests. A URL ending in "/" is
 * removed with RMD and any other with DELE, and the call gives true where the server replied 250.
 * A folder that still holds entries, a missing file and a read-only user get a 550 reply. A wrong
 * password, the login folder, an escaped line break and a URL carrying user information send no
 * DELE or RMD at all. Once the server is stopped, the call gives false.
 */
#include "platform/kits/ftp/CFURLDestroyResource.h"

#include "support/ConsoleCapture.h"
#include "support/FTPTestServer.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The writer's login, used wherever a deletion should be allowed; the refusals swap in other
// logins or none.
const FTPCredentials destroyingLogin{FTPTestServer::writer.name, FTPTestServer::writer.password};

TEST(CFURLDestroyResourceTest, DeletesFilesAndEmptyFoldersOnTheServersWord) {
    FTPTestServer server;
    const std::string root = server.root();
    std::filesystem::create_directories(root + "/full folder/inner");
    std::filesystem::create_directories(root + "/empty folder");
    writeTextFile(root + "/full folder/a b.mp3", "x");
    writeTextFile(root + "/kept.mp3", "x");
    ConsoleCapture console;

    EXPECT_TRUE(
        CFURLDestroyResource(URL::URLWithString(server.url("/full%20folder/a%20b.mp3")), destroyingLogin));
    EXPECT_FALSE(std::filesystem::exists(root + "/full folder/a b.mp3"));
    EXPECT_TRUE(CFURLDestroyResource(URL::URLWithString(server.url("/empty%20folder/")), destroyingLogin));
    EXPECT_FALSE(std::filesystem::exists(root + "/empty folder"));

    struct Case {
        std::string name;
        std::string url;
        FTPCredentials login;
    };
    const Case refused[] = {
        {"a folder that holds entries", server.url("/full%20folder/"), destroyingLogin},
        {"a missing file", server.url("/missing.mp3"), destroyingLogin},
        {"a read-only user",
         server.url("/kept.mp3"),
         {FTPTestServer::reader.name, FTPTestServer::reader.password}},
        {"a wrong password", server.url("/kept.mp3"), {"writer", "wrong"}},
        {"the login folder", server.url("/"), destroyingLogin},
        {"a line break in the name", server.url("/kept.mp3%0D%0ARMD%20full%20folder"), destroyingLogin},
        {"user information in the URL", "ftp://writer:writer-secret@" + server.location() + "/kept.mp3", {}},
    };
    for (const Case& example : refused)
        EXPECT_FALSE(CFURLDestroyResource(URL::URLWithString(example.url), example.login)) << example.name;
    EXPECT_TRUE(std::filesystem::exists(root + "/full folder/inner"));
    EXPECT_TRUE(std::filesystem::exists(root + "/kept.mp3"));

    // RMD is logged with the folder's path without its trailing "/". Other commands, such as the
    // login, are filtered out below, so only the deletions are compared, in order.
    const std::vector<FTPRequestRecord> expected = {
        {"writer", "DELE", "/full folder/a b.mp3", "250"},
        {"writer", "RMD", "/empty folder", "250"},
        {"writer", "RMD", "/full folder", "550"},
        {"writer", "DELE", "/missing.mp3", "550"},
        {"reader", "DELE", "/kept.mp3", "550"},
    };
    std::vector<FTPRequestRecord> deletions;
    for (const FTPRequestRecord& request : server.requests())
        if (request.command == "DELE" || request.command == "RMD") deletions.push_back(request);
    EXPECT_EQ(deletions, expected);
    // The password in the user-information URL must not be printed to the console.
    EXPECT_FALSE(console.contains("writer-secret"));

    server.stop();
    EXPECT_FALSE(CFURLDestroyResource(URL::URLWithString(server.url("/kept.mp3")), destroyingLogin));
}

} // namespace

#include "FTPStreamDriver.h"

#include "platform/kits/ftp/CFReadStream.h"
#include "platform/kits/ftp/CFURLDestroyResource.h"
#include "platform/kits/ftp/CFWriteStream.h"
#include "platform/kits/ftp/FTPClient.h"
#include "support/ConsoleCapture.h"
#include "support/CurlURLRecorder.h"
#include "support/FTPTestServer.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Every road to the server with a password holding "@", ":" and "/": each works, so the login reached
// the server, and no URL handed to libcurl carried it.
TEST(FTPCredentialLeakConcurrencyTest, NoURLHandedToLibcurlHoldsTheLogin) {
    FTPTestServer server;
    TemporaryFolder local;
    writeTextFile(server.root() + "/song.mp3", "song");
    writeTextFile(local.file("upload.mp3"), "upload");
    const FTPCredentials login{FTPTestServer::oddPassword.name, FTPTestServer::oddPassword.password};
    CurlURLRecorder recorder;
    ConsoleCapture console;

    EXPECT_FALSE(
        drive(CFReadStreamCreateWithFTPURL(URL::URLWithString(server.url("/"))), login)->bytesRead.empty());
    EXPECT_EQ(
        drive(CFReadStreamCreateWithFTPURL(URL::URLWithString(server.url("/song.mp3"))), login)->bytesRead,
        "song");
    drive(CFWriteStreamCreateWithFTPURL(URL::URLWithString(server.url("/stored.mp3"))), login,
          std::make_shared<FTPStreamDriver>("stored"));
    drive(CFWriteStreamCreateWithFTPURL(URL::URLWithString(server.url("/folder/"))), login);
    FTPClient client;
    EXPECT_TRUE(client.uploadFile(
        local.file("upload.mp3"),
        FTPServer::serverWithDestination(server.location() + "/folder", login.userName, login.password)));
    EXPECT_TRUE(CFURLDestroyResource(URL::URLWithString(server.url("/song.mp3")), login));
    // A failing road too: its console line holds no login either.
    drive(CFReadStreamCreateWithFTPURL(URL::URLWithString(server.url("/missing.mp3"))), login);

    EXPECT_EQ(readTextFile(server.root() + "/stored.mp3"), "stored");
    EXPECT_EQ(readTextFile(server.root() + "/folder/upload.mp3"), "upload");
    EXPECT_FALSE(std::filesystem::exists(server.root() + "/song.mp3"));

    // Each store also asks about the name first, is pointed at its temporary name, looks at the name
    // again and is renamed onto it: five URLs where a read, a folder or a delete has one.
    EXPECT_EQ(recorder.urls().size(), 15u);
    EXPECT_TRUE(recorder.urlsWithUserInformation().empty());
    for (const std::string& url : recorder.urls())
        EXPECT_EQ(url.find("p@ss"), std::string::npos) << url;
    EXPECT_FALSE(console.contains(FTPTestServer::oddPassword.password));
    for (const FTPRequestRecord& request : server.requests()) {
        EXPECT_EQ(request.path.find("p@ss"), std::string::npos) << request.command;
        if (request.command == "USER") {
            EXPECT_EQ(request.path, "odd");
        }
    }
}

} // namespace

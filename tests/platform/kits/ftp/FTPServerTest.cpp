#include "platform/kits/ftp/FTPServer.h"

#include <gtest/gtest.h>

namespace {

TEST(FTPServerTest, AFileURLUsesPort21UnlessTheDestinationNamesAPort) {
    struct Case {
        std::string destination;
        int port;
        std::string name;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"example.com", 21, "a.mp3", "ftp://example.com:21/a.mp3"},
        {"example.com/recordings", 21, "a.mp3", "ftp://example.com:21/recordings/a.mp3"},
        {"example.com:2121/recordings/", 21, "a.mp3", "ftp://example.com:2121/recordings/a.mp3"},
        {"example.com/recordings", 2100, "a.mp3", "ftp://example.com:2100/recordings/a.mp3"},
        {"example.com:/x", 21, "a.mp3", "ftp://example.com:21/x/a.mp3"},
        {" FTP://Example.com:2121//a//b/ ", 21, "a.mp3", "ftp://Example.com:2121/a/b/a.mp3"},
        {"[::1]/x", 21, "a.mp3", "ftp://[::1]:21/x/a.mp3"},
        {"[::1]:990", 21, "a.mp3", "ftp://[::1]:990/a.mp3"},
        {"example.com/My Folder", 21, "my recording #1 100%.mp3",
         "ftp://example.com:21/My%20Folder/my%20recording%20%231%20100%25.mp3"},
        {"", 21, "a.mp3", {}},
        {"http://example.com/", 21, "a.mp3", {}},
        {"writer:secret@example.com/", 21, "a.mp3", {}},
        {"example.com/x\r\nDELE y", 21, "a.mp3", {}},
        {"example.com", 21, "", {}},
        {"example.com", 21, "a\nb.mp3", {}},
    };
    for (const Case& example : cases) {
        FTPServer server = FTPServer::serverWithDestination(example.destination, "user", "password");
        server.port = example.port;
        EXPECT_EQ(server.urlForFileNamed(example.name), example.url) << example.destination;
    }
    EXPECT_EQ(FTPServer::serverWithDestination("h", "", "").port, 21);
}

} // namespace

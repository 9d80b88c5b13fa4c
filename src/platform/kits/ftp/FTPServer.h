#pragma once

#include <optional>
#include <string>

// Where an upload of the FTP client goes: a folder on a server and the login for it. The destination is
// a location text as the screens keep it: a host with an optional port and a folder path, unescaped,
// with or without "ftp://", doubled slashes and blanks at the ends allowed. An empty user name logs in
// anonymously.
struct FTPServer {
    std::string destination;
    std::string userName;
    std::string password;
    // The port, unless the destination names one.
    int port = 21;

    static FTPServer serverWithDestination(std::string destination, std::string userName,
                                           std::string password) {
        return FTPServer{std::move(destination), std::move(userName), std::move(password)};
    }

    // The escaped URL text of a file of that name in the destination folder, always with its port;
    // nothing when the destination names no host, holds user information or a line break, has a scheme
    // other than ftp, or the name is empty or holds a line break.
    std::optional<std::string> urlForFileNamed(const std::string& name) const;
};

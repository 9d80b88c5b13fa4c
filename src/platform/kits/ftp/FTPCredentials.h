#pragma once

#include <string>

// A login on an FTP server. An empty user name logs in anonymously (the password is then not used).
struct FTPCredentials {
    std::string userName;
    std::string password;
};

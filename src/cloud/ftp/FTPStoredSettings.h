#pragma once

#include "platform/kits/ftp/FTPCredentials.h"

#include <string>

// Where the FTP settings form keeps the server it tested, and what the browser reads of it. The
// password is a secret: it lives in the keychain under its key, never in the settings file.
namespace FTPSettingKey {
inline constexpr const char* title = "ftpTitle";
inline constexpr const char* host = "ftpHost";
inline constexpr const char* userName = "ftpUserName";
inline constexpr const char* password = "ftpPassword";
inline constexpr const char* hostName = "ftpHostName";
inline constexpr const char* success = "ftpSuccess";
} // namespace FTPSettingKey

// The stored login: "ftpUserName" and the keychain's "ftpPassword" ("" for either when none is stored).
FTPCredentials storedFTPCredentials();
// The stored host ("" when none).
std::string storedFTPHost();

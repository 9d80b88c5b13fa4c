#pragma once

#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"

#include <string>
#include <string_view>

// An ftp:// URL checked before it goes to libcurl: the scheme is ftp (any letter case), a host is named,
// no user information is in it (credentials travel as options only), every character is one a URL may
// hold (escapes already made), and no ";" stands in the path, where libcurl would read a transfer mode.
// The path is "/" when the URL names none.
class FTPAddress {
  public:
    static Result<FTPAddress> fromURL(const URL& url);
    // Whether an address, as a URL or as typed ("writer:secret@host:21", with or without "ftp://"), holds
    // user information: an "@" before the path.
    static bool holdsUserInformation(std::string_view address);

    // "ftp://host[:port]" as given, and the path as given ("/..." with its escapes).
    const std::string& origin() const { return origin_; }
    const std::string& path() const { return path_; }
    std::string urlText() const { return origin_ + path_; }
    // The server's login folder, where commands of their own (MKD, DELE, RMD) are sent.
    std::string loginFolderURLText() const { return origin_ + "/"; }
    // A path ending in "/" names a folder.
    bool namesFolder() const { return path_.back() == '/'; }

    // The path as an FTP command's argument: unescaped, relative to the login folder (a path that
    // begins with an escaped "/" is absolute), without a trailing "/". Fails for the login folder itself
    // and for a path holding CR, LF or NUL.
    Result<std::string> commandArgument() const;

  private:
    FTPAddress(std::string origin, std::string path) : origin_(std::move(origin)), path_(std::move(path)) {}
    std::string origin_;
    std::string path_;
};

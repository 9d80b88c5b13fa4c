#pragma once

#include "platform/kits/ftp/FTPListingEntry.h"

#include <optional>
#include <string_view>

// Reads one line of a Unix "ls -l" listing (without its line end), such as
//   drwxr-xr-x   2 owner    group        4096 Jan 12 10:30 Some Folder
//   -rw-r--r--   1 owner          1234 Jan 12  2021 song.mp3      (no group)
//   lrwxrwxrwx   1 owner    group           7 Mar  3 09:00 latest -> song.mp3
// The name is everything after the single blank that follows the time or year, blanks included.
// A time without a year means the last such date not more than a day after now. Names, owners and
// link targets are still the server's bytes (the name in nameBytes, its text not read yet); nothing when
// the line is not of this form.
std::optional<FTPListingEntry> readUnixListingLine(std::string_view line, Date now);

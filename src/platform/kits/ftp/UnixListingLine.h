#pragma once

#include "platform/kits/ftp/FTPListingEntry.h"

#include <optional>
#include <string_view>

// Reads one line of a Unix "ls -l" listing (without its line end), such as
//   drwxr-xr-x   2 owner    group        4096 Jan 12 10:30 Some Folder
//   -rw-r--r--   1 owner          1234 Jan 12  2021 song.mp3      (no group)
//   lrwxrwxrwx   1 owner    group           7 Mar  3 09:00 latest -> song.mp3
//   -rw-r--r--   1 CORP\user one  domain users  4 2024-01-02 10:00 iso.mp3   (blanks in owner and group)
//   -rw-r--r--   1 owner    group           4 Dez  2 10:00 dez.mp3             (another language)
//   - [RWCEAFMS] owner                      4 Jan 02 10:00    netware.mp3     (NetWare)
// Dates: a month word with a day and a time or year, either first; ISO dates ("2024-01-02 10:00", with
// seconds and a zone, alone, or "01-02 10:00"). A month word of no known language (ListingTokens.h) leaves
// the entry without a date. The name is everything after the single blank that follows the date (NetWare:
// after the blanks), blanks included. The owner is the first word after the link count, or, among many
// words, the text up to the first run of two blanks.
// A time without a year means the last such date not more than a day after now. Names, owners and
// link targets are still the server's bytes (the name in nameBytes, its text not read yet); nothing when
// the line is not of this form.
std::optional<FTPListingEntry> readUnixListingLine(std::string_view line, Date now);

#pragma once

#include "platform/kits/ftp/FTPListingEntry.h"

#include <optional>
#include <string_view>

// Reads one line of a DOS/Windows listing (without its line end), such as
//   01-16-23  09:12PM       <DIR>          Some Folder
//   01-16-2023  21:12                 1234 song.mp3
//   2023-01-16  21:12                 1234 song.mp3
// Two-digit years below 70 are 20xx. A file's name is everything after the one blank that follows its size;
// a folder's begins where a file's would, ten blanks after "<DIR>" (after all of them where fewer follow),
// so a name's own leading blanks stay. It goes to nameBytes as the server's bytes, its text not read yet.
// Such lines name no owner, and a folder's line no size. Nothing when the line is not of this form.
std::optional<FTPListingEntry> readDOSListingLine(std::string_view line);

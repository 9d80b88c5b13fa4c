#pragma once

#include "platform/kits/ftp/FTPListingEntry.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The longest listing line read (a name, a link target of a full path, and the columns before them);
// a longer line, ended or not, is not a listing line.
inline constexpr std::size_t maximumListingLineLength = 16 * 1024;

// Reads the first line of the bytes of an FTP directory listing: Unix "ls -l" and NetWare lines (see
// UnixListingLine.h) and DOS/Windows lines (DOSListingLine.h), ended by "\n" or "\r\n". A lone "\r" is
// part of the line (of a name).
//
// Returns the number of bytes the line used, with parsed set to its entry, or without an entry for a
// line that lists nothing ("total 12", a blank line) and for a line that cannot be read (it is passed
// over); 0 when the bytes hold no whole line yet (read more and call again with the unused bytes in
// front); -1 when the bytes are no listing: a line longer than maximumListingLineLength, after which the
// listing is not to be read further.
//
// An entry keeps its name's bytes as they stand (nameBytes) beside its text (name, see FTPListingEntry.h).
// Callers walk a listing by calling again after the bytes used. When the listing has ended, a last line
// without a line end is read by appending "\n" to the bytes left and calling once more.
// No state, no I/O; any thread.
long CFFTPCreateParsedResourceListing(const std::uint8_t* buffer, std::size_t bufferLength,
                                      std::optional<FTPListingEntry>& parsed);

// The same reading, telling apart a line passed over (it cannot be read) from one that lists nothing, for
// a reader that tells how many lines of a listing it could not show.
struct FTPListingLineReading {
    long used = 0; // as CFFTPCreateParsedResourceListing returns
    std::optional<FTPListingEntry> entry;
    bool passedOver = false;
};
FTPListingLineReading readFTPListingLine(const std::uint8_t* buffer, std::size_t bufferLength);

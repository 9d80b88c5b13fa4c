#include "platform/kits/ftp/CFFTPCreateParsedResourceListing.h"

#include "platform/kits/ftp/DOSListingLine.h"
#include "platform/kits/ftp/ListingTokens.h"
#include "platform/kits/ftp/TextEncoding.h"
#include "platform/kits/ftp/UnixListingLine.h"

#include <chrono>
#include <cstring>
#include <string_view>

namespace {

// A blank line, or the "total 12" line that heads an ls listing, in any language ("insgesamt 12").
bool listsNothing(std::string_view line) {
    const auto tokens = leadingListingTokens(line, 3);
    if (tokens.empty()) return true;
    return tokens.size() == 2 && !decimalNumber(tokens[0].text) && decimalNumber(tokens[1].text).has_value();
}

std::optional<FTPListingEntry> readListingLine(std::string_view line) {
    if (line.empty()) return std::nullopt;
    if (line[0] >= '0' && line[0] <= '9') return readDOSListingLine(line);
    return readUnixListingLine(line, std::chrono::system_clock::now());
}

void reencode(FTPListingEntry& entry) {
    entry.name = textFromServerBytes(entry.nameBytes);
    if (entry.owner) entry.owner = textFromServerBytes(*entry.owner);
    if (entry.link) entry.link = textFromServerBytes(*entry.link);
}

} // namespace

FTPListingLineReading readFTPListingLine(const std::uint8_t* buffer, std::size_t bufferLength) {
    FTPListingLineReading reading;
    // The line end of a line at the length limit may follow its "\r".
    const std::size_t searched = std::min(bufferLength, maximumListingLineLength + 2);
    const auto* lineEnd =
        searched > 0 ? static_cast<const std::uint8_t*>(std::memchr(buffer, '\n', searched)) : nullptr;
    if (!lineEnd) {
        reading.used = bufferLength > maximumListingLineLength + 1 ? -1 : 0;
        return reading;
    }

    std::string_view line(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(lineEnd - buffer));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > maximumListingLineLength) {
        reading.used = -1;
        return reading;
    }
    reading.used = static_cast<long>(lineEnd - buffer) + 1;
    if (listsNothing(line)) return reading;

    reading.entry = readListingLine(line);
    if (!reading.entry) {
        reading.passedOver = true;
        return reading;
    }
    reencode(*reading.entry);
    return reading;
}

long CFFTPCreateParsedResourceListing(const std::uint8_t* buffer, std::size_t bufferLength,
                                      std::optional<FTPListingEntry>& parsed) {
    auto reading = readFTPListingLine(buffer, bufferLength);
    parsed = std::move(reading.entry);
    return reading.used;
}

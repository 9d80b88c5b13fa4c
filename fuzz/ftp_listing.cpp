// Feeds arbitrary bytes to the FTP listing parser the way a listing reader does: whole lines are read
// from the front and the rest kept for the next piece; at the end a last line without a line end is
// read with one added. The first byte picks where the bytes are split in two pieces: both readings must
// give the same entries. Every count used stays within the bytes given, and every text is UTF-8.

#include "platform/foundation/UTF8.h"
#include "platform/kits/ftp/CFFTPCreateParsedResourceListing.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Reading {
    std::vector<FTPListingEntry> entries;
    bool refused = false;
};

// Reads whole lines from the front of pending; false once a line is refused.
bool readLines(std::vector<std::uint8_t>& pending, Reading& reading) {
    while (!pending.empty()) {
        std::optional<FTPListingEntry> entry;
        const long used = CFFTPCreateParsedResourceListing(pending.data(), pending.size(), entry);
        if (used < 0) return false;
        if (used == 0) return true;
        if (static_cast<std::size_t>(used) > pending.size()) std::abort();
        if (entry) {
            if (entry->name.empty() || !isValidUTF8(entry->name)) std::abort();
            if ((entry->owner && !isValidUTF8(*entry->owner)) || (entry->link && !isValidUTF8(*entry->link)))
                std::abort();
            reading.entries.push_back(std::move(*entry));
        } else if (entry.has_value()) {
            std::abort();
        }
        pending.erase(pending.begin(), pending.begin() + used);
    }
    return true;
}

Reading readInTwoPieces(const std::uint8_t* data, std::size_t size, std::size_t split) {
    Reading reading;
    std::vector<std::uint8_t> pending(data, data + split);
    if (!readLines(pending, reading)) return reading.refused = true, reading;
    pending.insert(pending.end(), data + split, data + size);
    if (!readLines(pending, reading)) return reading.refused = true, reading;
    if (!pending.empty()) {
        pending.push_back('\n');
        if (!readLines(pending, reading)) reading.refused = true;
    }
    return reading;
}

bool sameEntries(const Reading& left, const Reading& right) {
    if (left.refused != right.refused || left.entries.size() != right.entries.size()) return false;
    for (std::size_t index = 0; index < left.entries.size(); ++index) {
        const FTPListingEntry& a = left.entries[index];
        const FTPListingEntry& b = right.entries[index];
        // Dates of lines without a year depend on the moment they are read; the rest must agree.
        if (a.name != b.name || a.type != b.type || a.size != b.size || a.owner != b.owner ||
            a.link != b.link)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t length = size - 1;
    const std::size_t split = length * data[0] / 255;
    const Reading whole = readInTwoPieces(data + 1, length, length);
    const Reading pieces = readInTwoPieces(data + 1, length, split);
    if (!sameEntries(whole, pieces)) std::abort();
    return 0;
}

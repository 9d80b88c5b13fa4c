#pragma once

#include "platform/kits/ftp/FTPListingEntry.h"
#include "platform/kits/ftp/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The listing bytes of one FTP listing that are not read yet, and the reading of whole lines from them as
// they arrive. Lines may be split anywhere between reads; a last line without a line end is read when the
// listing has ended. After a line that cannot be read the listing is not read further.
class FTPListingReader {
  public:
    enum class Outcome { read, unreadable };

    // Keeps the bytes for the next parse.
    void append(const std::uint8_t* bytes, std::size_t length);
    // Reads every whole line kept, and once the listing has ended what is left as a last line; the
    // entries read are appended to batch.
    Outcome parse(std::vector<FTPListingEntry>& batch, bool listingEnded);
    void reset() { pending_.clear(); }

  private:
    Outcome readWholeLines(std::vector<FTPListingEntry>& batch);
    std::vector<std::uint8_t> pending_;
};

// The entry with its name read in the encoding, for the FTP screens' listings: with UTF-8, the name's bytes
// as they stand when they are UTF-8 and read as Mac OS Roman otherwise (textFromServerBytes); with Mac OS
// Roman the name stays. The kit's parser reads names by that same rule already, so its entries keep their
// names. The bytes stay as the server listed them, for every request about the entry.
FTPListingEntry entryWithNameReadIn(const FTPListingEntry& entry, NSStringEncoding encoding);

#pragma once

#include "platform/kits/ListingLimit.h"
#include "platform/kits/ftp/FTPListingEntry.h"
#include "platform/kits/ftp/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The listing bytes of one FTP listing that are not read yet, and the reading of whole lines from them as
// they arrive. Lines may be split anywhere between reads; a last line without a line end is read when the
// listing has ended. A line that cannot be read is passed over and counted; after bytes that are no listing
// (a line past the parser's length limit) the listing is not read further. Every listing is
// counted against the listing cap (ListingLimit), its bytes as they arrive and its entries as they are read;
// past it the listing is not read further either.
class FTPListingReader {
  public:
    enum class Outcome { read, notAListing, pastLimit };

    // Keeps the bytes for the next parse, unless the listing is past its cap.
    void append(const std::uint8_t* bytes, std::size_t length);
    // Reads every whole line kept, and once the listing has ended what is left as a last line; the
    // entries read are appended to batch (none once the listing is past its cap).
    Outcome parse(std::vector<FTPListingEntry>& batch, bool listingEnded);
    // Forgets the bytes kept and starts the count of a new listing.
    void reset();
    // The lines of this listing passed over so far.
    std::size_t passedOverLines() const { return passedOver_; }
    // What the person is told about a listing that passed lines over, naming the first of them (at most its
    // first 100 bytes): '2 lines could not be read, the first "m.mp3"'; empty when none was.
    std::string passedOverText() const;
    // What the person is told about a listing past its cap.
    // A copy: a road that ends on it resets the reader before telling it.
    std::string pastLimitText() const { return count_.passedText(); }

  private:
    Outcome readWholeLines(std::vector<FTPListingEntry>& batch);
    std::vector<std::uint8_t> pending_;
    ListingCount count_;
    std::size_t passedOver_ = 0;
    std::string firstPassedOver_;
};

// The alert of an FTP listing ended at the cap.
inline constexpr const char* ftpListingPastLimitTitle = "Listing too long";
// The alert of an FTP listing ended by bytes that are no listing.
inline constexpr const char* ftpListingNotReadTitle = "Listing not Read";

// The entry with its name read in the encoding, for the FTP screens' listings: with UTF-8, the name's bytes
// as they stand when they are UTF-8 and read as Mac OS Roman otherwise (textFromServerBytes); with Mac OS
// Roman the name stays. The kit's parser reads names by that same rule already, so its entries keep their
// names. The bytes stay as the server listed them, for every request about the entry.
FTPListingEntry entryWithNameReadIn(const FTPListingEntry& entry, NSStringEncoding encoding);

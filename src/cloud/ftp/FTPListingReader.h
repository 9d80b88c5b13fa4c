#pragma once

#include "platform/kits/ftp/FTPListingEntry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The listing bytes of one FTP listing that are not read yet, and the reading of whole lines from them as
// they arrive. Lines may be split anywhere between reads; a last line without a line end is read when the
// listing has ended. After a line that cannot be read the listing is not read further.
class FTPListingReader {
  public:
    enum class Outcome { read, unreadable };

    // Appends the bytes and reads every whole line; the entries read are appended to batch.
    Outcome append(const std::uint8_t* bytes, std::size_t length, std::vector<FTPListingEntry>& batch);
    // The listing has ended: reads what is left as a last line.
    Outcome finish(std::vector<FTPListingEntry>& batch);
    void reset() { pending_.clear(); }

  private:
    Outcome readWholeLines(std::vector<FTPListingEntry>& batch);
    std::vector<std::uint8_t> pending_;
};

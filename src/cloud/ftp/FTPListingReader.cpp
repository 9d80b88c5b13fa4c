#include "cloud/ftp/FTPListingReader.h"

#include "platform/kits/ftp/CFFTPCreateParsedResourceListing.h"

void FTPListingReader::append(const std::uint8_t* bytes, std::size_t length) {
    if (!count_.addBytes(length)) {
        pending_.clear();
        return;
    }
    pending_.insert(pending_.end(), bytes, bytes + length);
}

void FTPListingReader::reset() {
    pending_.clear();
    count_ = ListingCount();
    passedOver_ = 0;
    firstPassedOver_.clear();
}

std::string FTPListingReader::passedOverText() const {
    if (passedOver_ == 0) return "";
    return std::to_string(passedOver_) + (passedOver_ == 1 ? " line" : " lines") +
           " could not be read, the first \"" + firstPassedOver_ + "\"";
}

FTPListingReader::Outcome FTPListingReader::parse(std::vector<FTPListingEntry>& batch, bool listingEnded) {
    if (count_.passed()) return Outcome::pastLimit;
    if (!listingEnded) return readWholeLines(batch);
    if (pending_.empty()) return Outcome::read;
    pending_.push_back('\n');
    const auto outcome = readWholeLines(batch);
    pending_.clear();
    return outcome;
}

FTPListingReader::Outcome FTPListingReader::readWholeLines(std::vector<FTPListingEntry>& batch) {
    std::size_t offset = 0;
    Outcome outcome = Outcome::read;
    while (offset < pending_.size()) {
        auto [used, entry, passedOver] =
            readFTPListingLine(pending_.data() + offset, pending_.size() - offset);
        if (used == 0) break;
        if (used < 0) {
            outcome = Outcome::notAListing;
            offset = pending_.size();
            break;
        }
        if (passedOver && passedOver_++ == 0) {
            std::string_view line(reinterpret_cast<const char*>(pending_.data() + offset),
                                  static_cast<std::size_t>(used));
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.remove_suffix(1);
            firstPassedOver_ = textFromServerBytes(line.substr(0, 100));
        }
        if (entry) {
            if (!count_.addEntries(1)) {
                batch.clear();
                pending_.clear();
                return Outcome::pastLimit;
            }
            batch.push_back(std::move(*entry));
        }
        offset += static_cast<std::size_t>(used);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
    return outcome;
}

FTPListingEntry entryWithNameReadIn(const FTPListingEntry& entry, NSStringEncoding encoding) {
    if (encoding != NSStringEncoding::utf8) return entry;
    FTPListingEntry copy = entry;
    copy.*kCFFTPResourceName = textFromServerBytes(entry.nameBytes);
    return copy;
}

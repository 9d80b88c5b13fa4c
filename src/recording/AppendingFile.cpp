/*
 * Open and adopt read the file's length once, and it becomes both end_ and length_. setTrailer and
 * setEnd change only that bookkeeping. append reserves room first, then writes the new bytes and
 * the trailer through one vectored write loop. If that write fails, append rebuilds from tail_,
 * zerosAfter_ and trailer_ the exact bytes it overwrote and writes them back. Shortening and
 * syncing retry on EINTR until the call succeeds or fails with another error.
 */
#include "recording/AppendingFile.h"

#include "platform/foundation/RegularFile.h"
#include "platform/foundation/URL.h"
#include "recording/FileRange.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

Result<AppendingFile> AppendingFile::open(const std::string& path) {
    const std::string name = lastPathComponent(path);
    // Only the file that is there: never one made at the name, never another reached through a link.
    auto opened = openRegularFile(path, O_WRONLY | O_NOFOLLOW);
    if (!opened) return opened.error();
    FileDescriptor descriptor = std::move(*opened);
    struct stat status {};
    // The length read here becomes both end_ and length_, so a file with no setTrailer is appended
    // to at its very end.
    if (::fstat(descriptor.get(), &status) != 0) return errorFromErrno("Cannot read " + name, errno);
    return AppendingFile(std::move(descriptor), name, static_cast<std::uint64_t>(status.st_size));
}

// Works as open does once a descriptor is in hand; name only labels errors, and no path is looked
// at.
Result<AppendingFile> AppendingFile::adopt(FileDescriptor descriptor, const std::string& name) {
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) return errorFromErrno("Cannot read " + name, errno);
    return AppendingFile(std::move(descriptor), name, static_cast<std::uint64_t>(status.st_size));
}

void AppendingFile::setTrailer(std::vector<std::uint8_t> trailer) {
    // The trailer is taken to be the file's last bytes, so end_ moves back by its size: a
    // 10,000-byte file with a 128-byte trailer gets end_ 9,872.
    end_ = length_ - trailer.size();
    // Drops what an earlier setEnd recorded, so the next append keeps every byte before the
    // trailer.
    tail_.clear();
    zerosAfter_ = 0;
    trailer_ = std::move(trailer);
}

void AppendingFile::setEnd(std::uint64_t end, std::vector<std::uint8_t> bytesBeforeTrailer,
                           std::uint64_t zerosAfter) {
    // Only end_ and the record of what lies after it change; length_ and trailer_ stay, so tail_,
    // zerosAfter_ and the trailer together are expected to fill end to length_.
    end_ = end;
    tail_ = std::move(bytesBeforeTrailer);
    zerosAfter_ = zerosAfter;
}

// Room is asked up to the length the append leaves: end_ 9,872, count 417 and a 128-byte trailer
// give 10,417.
Result<void> AppendingFile::reserve(std::size_t count) {
    // From the end on: what follows it (zeros, a hole) may need room of its own when written over.
    return reserveFileRoom(descriptor_.get(), end_ + count + trailer_.size(), name_, end_);
}

Result<void> AppendingFile::append(const std::uint8_t* bytes, std::size_t count) {
    // Room comes first, so a full disk or a size limit is met before any byte of the file is
    // overwritten.
    if (auto room = reserve(count); !room) return room;
    // Counts the bytes that reached the file even when the write fails midway; the rollback sizes
    // what it restores by this count.
    std::uint64_t written = 0;
    if (auto wrote = writeWhole(end_, bytes, count, trailer_.data(), trailer_.size(), &written); !wrote) {
        // Back as it was: the bytes overwritten (no more than this call wrote), then the length (cutting only
        // what this call added).
        std::vector<std::uint8_t> overwritten(
            tail_.begin(),
            tail_.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(written, tail_.size())));
        // Resizing pads with zeros for the zerosAfter_ zeros. With a 300-byte tail_, 200 zeros and
        // 650 bytes written: 300 copied, then padded to 500.
        overwritten.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(written, tail_.size() + zerosAfter_)));
        // The rest of what was written fell on the old trailer: 650 - 500 = 150, capped at the 128
        // trailer bytes.
        const std::uint64_t trailerOverwritten =
            std::min<std::uint64_t>(written - overwritten.size(), trailer_.size());
        overwritten.insert(overwritten.end(), trailer_.begin(),
                           trailer_.begin() + static_cast<std::ptrdiff_t>(trailerOverwritten));
        std::uint64_t ignored = 0;
        // If the bytes cannot be put back, the first write's error is returned and the length is
        // left as it is.
        if (auto back = writeWhole(end_, overwritten.data(), overwritten.size(), nullptr, 0, &ignored); !back)
            return wrote;
        (void)shortenTo(length_);
        return wrote;
    }
    const std::uint64_t length = end_ + count + trailer_.size();
    // What the new bytes replaced beyond their end (a longer cut-off frame) goes once they are written.
    if (length < length_) {
        // After setEnd with a 300-byte tail_, appending 100 bytes leaves the file 200 bytes
        // shorter, and those 200 bytes are cut only now.
        if (auto cut = shortenTo(length); !cut) return cut;
    }
    end_ += count;
    length_ = length;
    tail_.clear();
    // The new bytes are now audio before the trailer, so no cut-off bytes remain to restore.
    zerosAfter_ = 0;
    return {};
}

Result<void> AppendingFile::writeAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    std::uint64_t written = 0;
    // No trailer here: only the given bytes go at offset, and the count written is discarded.
    return writeWhole(offset, bytes.data(), bytes.size(), nullptr, 0, &written);
}

Result<void> AppendingFile::shortenTo(std::uint64_t length) {
    while (::ftruncate(descriptor_.get(), static_cast<off_t>(length)) != 0) {
        if (errno != EINTR) return errorFromErrno("Cannot shorten " + name_, errno);
    }
    return {};
}

Result<void> AppendingFile::writeWhole(std::uint64_t offset, const std::uint8_t* first,
                                       std::size_t firstCount, const std::uint8_t* second,
                                       std::size_t secondCount, std::uint64_t* written) {
    // Two pieces let one pwritev carry the bytes and the trailer; the const_cast is only because
    // iovec's base is not const, and writing does not change the data.
    iovec pieces[2] = {{const_cast<std::uint8_t*>(first), firstCount},
                       {const_cast<std::uint8_t*>(second), secondCount}};
    int piece = 0;
    while (piece < 2) {
        // Empty pieces are skipped, so an empty append or a missing trailer never makes a
        // zero-length call that would look like no progress.
        if (pieces[piece].iov_len == 0) {
            ++piece;
            continue;
        }
        const ssize_t wrote =
            ::pwritev(descriptor_.get(), pieces + piece, 2 - piece, static_cast<off_t>(offset));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return errorFromErrno("Cannot write " + name_, errno);
        // Zero bytes written while some remain counts as no progress, which ends the loop instead
        // of spinning.
        if (wrote == 0) return Error{"Cannot write " + name_ + ": nothing was written"};
        offset += static_cast<std::uint64_t>(wrote);
        *written += static_cast<std::uint64_t>(wrote);
        auto left = static_cast<std::size_t>(wrote);
        // Pieces written whole are passed over: 500 bytes written of 417 + 128 finish the first
        // piece and leave 83 in the trailer.
        while (piece < 2 && left >= pieces[piece].iov_len) {
            left -= pieces[piece].iov_len;
            ++piece;
        }
        if (piece < 2) {
            // The partly written piece resumes where the write stopped: the trailer's base moves
            // 83 bytes on, leaving 45.
            pieces[piece].iov_base = static_cast<std::uint8_t*>(pieces[piece].iov_base) + left;
            pieces[piece].iov_len -= left;
        }
    }
    return {};
}

Result<void> AppendingFile::synchronize() {
    while (::fsync(descriptor_.get()) != 0) {
        if (errno != EINTR) return errorFromErrno("Cannot save " + name_ + " to the disk", errno);
    }
    return {};
}

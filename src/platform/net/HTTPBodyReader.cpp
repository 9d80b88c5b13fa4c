/*
 * Turns an HTTPBody into one stream of bytes for an upload. open() walks the segments once: it
 * keeps in-memory bytes by shared pointer, opens each file segment, checks the segment's range
 * against the file's size and adds every piece's length to the total. read() copies from the
 * current piece, reading files with pread at the piece's start plus the position reached, so
 * nothing depends on a descriptor's own offset. rewind() resets only the piece index and the
 * position in that piece, so the opened files and the measured length are reused.
 */
#include "platform/net/HTTPBodyReader.h"

#include "platform/foundation/RegularFile.h"
#include "platform/net/URLError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Maps the errno from opening or measuring a file to a URL error code. EACCES or EPERM is a
// permission failure; every other value, EISDIR included, reads as a missing file.
Error openError(const std::string& path, int errnoValue) {
    const auto code = errnoValue == EACCES || errnoValue == EPERM ? URLErrorCode::noPermissionsToReadFile
                                                                  : URLErrorCode::fileDoesNotExist;
    return urlError(code, "Cannot read the file to upload " + path + ": " + std::strerror(errnoValue));
}

} // namespace

Result<std::unique_ptr<HTTPBodyReader>> HTTPBodyReader::open(const HTTPBody& body) {
    std::unique_ptr<HTTPBodyReader> reader(new HTTPBodyReader());
    for (const auto& segment : body.segments()) {
        if (segment.bytes) {
            const auto length = static_cast<std::int64_t>(segment.bytes->size());
            reader->pieces_.push_back(Piece{segment.bytes, FileDescriptor(), "", 0, length});
            reader->length_ += length;
            continue;
        }
        // Opening never waits on a FIFO; anything but a regular file is refused as a folder is.
        auto opened = openRegularFile(segment.filePath, O_RDONLY);
        if (!opened)
            return openError(segment.filePath, opened.error().code == EINVAL ? EISDIR : opened.error().code);
        FileDescriptor file = std::move(*opened);
        struct stat status {};
        if (::fstat(file.get(), &status) != 0) return openError(segment.filePath, errno);
        // available is what lies between offset and the file's end, never below zero: a 100-byte
        // file with offset 30 gives 70, and offset 150 gives 0. With no length given, the segment
        // takes all of it.
        const std::int64_t available =
            status.st_size - std::min<std::int64_t>(segment.offset, status.st_size);
        const std::int64_t length = segment.length.value_or(available);
        // A negative offset, an offset past the end, or a length reaching past the end fails here,
        // before any byte is sent. An offset equal to the size is allowed and gives an empty
        // piece.
        if (segment.offset < 0 || segment.offset > status.st_size || length < 0 || length > available)
            return urlError(URLErrorCode::fileDoesNotExist,
                            "The file to upload is shorter than the part to send: " + segment.filePath);
        reader->pieces_.push_back(Piece{nullptr, std::move(file), segment.filePath, segment.offset, length});
        reader->length_ += length;
    }
    return reader;
}

Result<std::size_t> HTTPBodyReader::read(char* buffer, std::size_t capacity) {
    std::size_t filled = 0;
    while (filled < capacity && pieceIndex_ < pieces_.size()) {
        Piece& piece = pieces_[pieceIndex_];
        // wanted is the smaller of what the piece still holds and the room left in the buffer.
        // Zero means the piece is spent, so the loop moves to the next one, and an empty piece is
        // skipped the same way.
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(piece.length - offsetInPiece_, capacity - filled));
        if (wanted == 0) {
            ++pieceIndex_;
            offsetInPiece_ = 0;
            continue;
        }
        if (piece.bytes) {
            std::memcpy(buffer + filled, piece.bytes->data() + offsetInPiece_, wanted);
            filled += wanted;
            offsetInPiece_ += static_cast<std::int64_t>(wanted);
            continue;
        }
        const ssize_t got = ::pread(piece.file.get(), buffer + filled, wanted, piece.start + offsetInPiece_);
        // An interrupted pread is tried again with the same wanted size and position.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errorFromErrno("Cannot read the file to upload " + piece.path, errno);
        // Zero from pread before the piece is done means the file shrank after open() measured it;
        // the error carries EIO.
        if (got == 0) return Error{"The file to upload became shorter while it was sent: " + piece.path, EIO};
        filled += static_cast<std::size_t>(got);
        offsetInPiece_ += got;
    }
    // The count is below capacity only once the last piece is spent, and it is 0 once everything
    // has been read.
    return filled;
}

// Only the position is reset; the pieces, their descriptors and length_ stay as open() left them.
void HTTPBodyReader::rewind() {
    pieceIndex_ = 0;
    offsetInPiece_ = 0;
}

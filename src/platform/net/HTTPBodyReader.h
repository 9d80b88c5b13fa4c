#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Result.h"
#include "platform/net/HTTPBody.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Reads an HTTPBody from its first byte to its last, in blocks of the caller's size.
//
// Protocol: open() opens every file and measures the whole length; read() until it returns 0; rewind()
// starts over (a redirect that sends the body again). A file that no longer holds the bytes it held when it
// was opened is an error, and so is a range that reaches past the file's end when it is opened. Used by one
// thread at a time.
class HTTPBodyReader {
  public:
    // Errors carry URLErrorCode::fileDoesNotExist or noPermissionsToReadFile, naming the path.
    static Result<std::unique_ptr<HTTPBodyReader>> open(const HTTPBody& body);

    std::int64_t length() const { return length_; }
    Result<std::size_t> read(char* buffer, std::size_t capacity);
    void rewind();

  private:
    struct Piece {
        std::shared_ptr<const Data> bytes;
        FileDescriptor file;
        std::string path;
        std::int64_t start = 0; // where the piece begins in its file
        std::int64_t length = 0;
    };

    HTTPBodyReader() = default;

    std::vector<Piece> pieces_;
    std::int64_t length_ = 0;
    std::size_t pieceIndex_ = 0;
    std::int64_t offsetInPiece_ = 0;
};

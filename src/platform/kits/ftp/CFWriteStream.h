#pragma once

#include "platform/foundation/URL.h"
#include "platform/kits/ftp/FTPStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// An FTP write stream: stores a file, or makes a folder.
//
// Storing a file (a URL whose path does not end in "/"): openCompleted once the server has accepted
// the file, then hasSpaceAvailable whenever the buffer has room and the last one was written to; the
// file ends where the writer closes the stream: close() sends what is buffered and waits (at most 10 s)
// for the server to confirm the file and for it to be put at its name, so it is there whole when close
// returns. The name holds the whole file or what it held before (FTPReplacingStore). Closing before
// openCompleted gives the file up; so do abort, at any time, and dropping the stream unclosed. A failure
// (refused login or connection, a folder that is missing or not writable, a lost connection, a server
// that cannot rename over a taken name) is errorOccurred.
//
// Making a folder (a URL whose path ends in "/"): opening makes that folder (MKD); openCompleted then
// endEncountered when it is made, errorOccurred when it cannot be (it exists already, no rights, refused
// login or connection). Closing before that gives it up.
//
// See FTPStream.h for the call protocol and threads.
class CFWriteStream final : public FTPStream {
  public:
    // Writes up to maxLength bytes, waiting while the buffer is full: the count taken (at least 1), or
    // -1 after an error (or on a stream that is not open, or one that makes a folder).
    long write(const std::uint8_t* buffer, std::size_t maxLength);
    // Closes the stream giving the file up: the upload is broken off, never ended as a whole file, and
    // what it made on the server is removed (without waiting for the server).
    void abort();

    ~CFWriteStream() override;

  private:
    friend std::shared_ptr<CFWriteStream> CFWriteStreamCreateWithFTPURL(const URL& url);
    using FTPStream::FTPStream;
    Result<Request> makeRequest(const FTPAddress& address, const FTPCredentials& credentials) override;
    std::optional<NSStreamEvent> nextEvent(const FTPTransfer::Snapshot& snapshot) override;

    bool makesFolder_ = false;
    bool spaceOfferArmed_ = true; // set again by every write
    bool endDelivered_ = false;
};

// A write stream on an ftp:// URL (escaped, without user information). Nothing happens before open.
std::shared_ptr<CFWriteStream> CFWriteStreamCreateWithFTPURL(const URL& url);

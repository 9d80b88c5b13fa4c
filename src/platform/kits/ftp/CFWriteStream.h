#pragma once

#include "platform/foundation/URL.h"
#include "platform/kits/ftp/FTPStream.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// An FTP write stream: stores a file, or makes a folder.
//
// Storing a file (a URL whose path does not end in "/"): openCompleted once the server has accepted
// the file, then hasSpaceAvailable whenever the buffer has room and the last one was written to; the
// file ends where the writer closes the stream: close() sends what is buffered and waits (at most 10 s)
// for the server to confirm the file, so it is complete on the server when close returns. Closing before
// openCompleted gives the file up; so do abort, at any time, and dropping the stream unclosed. A failure
// (refused login or connection, a folder that is missing or not writable, a lost connection) is
// errorOccurred.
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
    // Closes the stream giving the file up: the upload is broken off, never ended as a whole file, and a
    // file it made on the server is then deleted (DELE, on a global queue: abort does not wait for the
    // server); a file of that name that was there before is left as the broken-off upload left it.
    void abort();

    ~CFWriteStream() override;

  private:
    // What the worker saw of the store on the control connection.
    struct StoreWatch {
        enum class Awaiting { nothing, probeReply, storeReply };
        std::atomic<bool> targetWasAbsent{false}; // MDTM of the name before STOR answered 550
        std::atomic<bool> storeSent{false};
        std::atomic<bool> storeRefused{false};
        Awaiting awaiting = Awaiting::nothing; // worker thread only
    };
    static int watchStore(CURL*, curl_infotype type, char* data, std::size_t size, void* watch);

    friend std::shared_ptr<CFWriteStream> CFWriteStreamCreateWithFTPURL(const URL& url);
    using FTPStream::FTPStream;
    Result<Request> makeRequest(const FTPAddress& address, const FTPCredentials& credentials) override;
    std::optional<NSStreamEvent> nextEvent(const FTPTransfer::Snapshot& snapshot) override;

    bool makesFolder_ = false;
    bool spaceOfferArmed_ = true; // set again by every write
    bool endDelivered_ = false;
    std::unique_ptr<StoreWatch> storeWatch_ = std::make_unique<StoreWatch>();
    std::optional<URL> fileURL_;
    FTPCredentials credentials_;
};

// A write stream on an ftp:// URL (escaped, without user information). Nothing happens before open.
std::shared_ptr<CFWriteStream> CFWriteStreamCreateWithFTPURL(const URL& url);

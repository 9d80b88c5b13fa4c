#pragma once

#include "platform/foundation/URL.h"
#include "platform/kits/ftp/FTPStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// An FTP read stream: the listing of a folder, or the bytes of a file.
//
// Events, in order: openCompleted, then hasBytesAvailable whenever bytes wait and the last one was read
// from; when the data has ended, one more hasBytesAvailable whose read gives 0, then endEncountered; or
// errorOccurred (refused login or connection, unknown host, missing file or folder, lost connection),
// after which nothing more comes. See FTPStream.h for the call protocol and threads.
class CFReadStream final : public FTPStream {
  public:
    // At most this many bytes come from one read.
    static constexpr std::size_t maximumReadLength = 32768;

    // Reads at most min(maxLength, maximumReadLength) bytes, waiting when none are buffered yet: more than
    // 0 is the count read, 0 the end of the data, -1 an error (or a stream that is not open).
    long read(std::uint8_t* buffer, std::size_t maxLength);

  private:
    friend std::shared_ptr<CFReadStream> CFReadStreamCreateWithFTPURL(const URL& url);
    using FTPStream::FTPStream;
    Result<Request> makeRequest(const FTPAddress& address, const FTPCredentials& credentials) override;
    std::optional<NSStreamEvent> nextEvent(const FTPTransfer::Snapshot& snapshot) override;

    bool bytesOfferArmed_ = true; // set again by every read
    bool endOffered_ = false;
    bool endDelivered_ = false;
};

// A read stream on an ftp:// URL (escaped, without user information): a URL whose path is empty or ends
// in "/" lists that folder (LIST), any other fetches that file (RETR). Nothing happens before open.
std::shared_ptr<CFReadStream> CFReadStreamCreateWithFTPURL(const URL& url);

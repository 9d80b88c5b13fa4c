#pragma once

#include "platform/kits/ftp/FTPCredentials.h"
#include "platform/kits/ftp/FTPStream.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Drives an FTP stream the way the FTP screens do, and records what it saw. A read stream is read once
// per has-bytes event (asking for more than a read gives); a write stream is written once per space
// event from the bytes to send, and closed when all are sent. A read of 0 or less, an error or the end
// closes the stream, unless the driver is told to keep it open at the end of the data.
class FTPStreamDriver : public NSStreamDelegate {
  public:
    enum class AtEndOfData { close, keepOpen };
    explicit FTPStreamDriver(std::string bytesToSend = {}, AtEndOfData atEnd = AtEndOfData::close)
        : bytesToSend_(std::move(bytesToSend)), atEnd_(atEnd) {}

    void stream(FTPStream& aStream, NSStreamEvent eventCode) override;

    std::vector<NSStreamEvent> events;
    std::string bytesRead;
    std::size_t reads = 0; // reads that gave bytes
    std::size_t largestRead = 0;
    long lastRead = 1;
    bool finished = false;

  private:
    void finish(FTPStream& aStream);
    std::string bytesToSend_;
    std::size_t sent_ = 0;
    AtEndOfData atEnd_;
};

// Sets the login (when the user name is not empty, as the settings form does), the driver, the main run
// loop, opens the stream and runs the main run loop until the driver has finished (at most 30 s).
std::shared_ptr<FTPStreamDriver>
drive(const std::shared_ptr<FTPStream>& stream, const FTPCredentials& login,
      std::shared_ptr<FTPStreamDriver> driver = std::make_shared<FTPStreamDriver>());

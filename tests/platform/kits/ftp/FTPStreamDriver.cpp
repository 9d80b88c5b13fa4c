#include "FTPStreamDriver.h"

#include "platform/kits/ftp/CFReadStream.h"
#include "platform/kits/ftp/CFWriteStream.h"

#include <algorithm>
#include <gtest/gtest.h>

void FTPStreamDriver::stream(FTPStream& aStream, NSStreamEvent eventCode) {
    events.push_back(eventCode);
    switch (eventCode) {
    case NSStreamEvent::openCompleted:
        return;
    case NSStreamEvent::hasBytesAvailable: {
        std::vector<std::uint8_t> buffer(2 * CFReadStream::maximumReadLength);
        lastRead = static_cast<CFReadStream&>(aStream).read(buffer.data(), buffer.size());
        if (lastRead > 0) {
            bytesRead.append(reinterpret_cast<const char*>(buffer.data()),
                             static_cast<std::size_t>(lastRead));
            ++reads;
            largestRead = std::max(largestRead, static_cast<std::size_t>(lastRead));
            return;
        }
        if (lastRead == 0 && atEnd_ == AtEndOfData::keepOpen) return;
        return finish(aStream);
    }
    case NSStreamEvent::hasSpaceAvailable: {
        const std::size_t count = std::min<std::size_t>(bytesToSend_.size() - sent_, 32768);
        if (count == 0) return finish(aStream);
        const long written = static_cast<CFWriteStream&>(aStream).write(
            reinterpret_cast<const std::uint8_t*>(bytesToSend_.data() + sent_), count);
        if (written < 0) return finish(aStream);
        sent_ += static_cast<std::size_t>(written);
        return;
    }
    case NSStreamEvent::errorOccurred:
    case NSStreamEvent::endEncountered:
        return finish(aStream);
    }
}

void FTPStreamDriver::finish(FTPStream& aStream) {
    aStream.close();
    finished = true;
}

std::shared_ptr<FTPStreamDriver> drive(const std::shared_ptr<FTPStream>& stream, const FTPCredentials& login,
                                       std::shared_ptr<FTPStreamDriver> driver) {
    if (!login.userName.empty()) {
        stream->setProperty(login.userName, kCFStreamPropertyFTPUserName);
        stream->setProperty(login.password, kCFStreamPropertyFTPPassword);
    }
    stream->setDelegate(driver);
    stream->scheduleInRunLoop(RunLoop::main());
    stream->open();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return driver->finished; }, 30))
        << "the stream did not finish";
    return driver;
}

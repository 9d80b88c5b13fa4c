#include "platform/kits/ftp/CFWriteStream.h"

#include "platform/kits/ftp/FTPRequest.h"

std::shared_ptr<CFWriteStream> CFWriteStreamCreateWithFTPURL(const URL& url) {
    return std::shared_ptr<CFWriteStream>(new CFWriteStream(FTPAddress::fromURL(url)));
}

Result<FTPStream::Request> CFWriteStream::makeRequest(const FTPAddress& address,
                                                      const FTPCredentials& credentials) {
    makesFolder_ = address.namesFolder();
    if (!makesFolder_) {
        auto request = makeFTPRequest(address.urlText(), credentials);
        if (!request) return request.error();
        return Request{std::move(*request), FTPTransferDirection::toServer};
    }
    const auto folder = address.commandArgument();
    if (!folder) return folder.error();
    auto request = makeFTPRequest(address.loginFolderURLText(), credentials);
    if (!request) return request.error();
    (*request)->setCommandsAfterLogin({"MKD " + *folder});
    return Request{std::move(*request), FTPTransferDirection::none};
}

long CFWriteStream::write(const std::uint8_t* buffer, std::size_t maxLength) {
    const bool writable = status_ == NSStreamStatus::opening || status_ == NSStreamStatus::open;
    if (!writable || makesFolder_ || !transfer()) return -1;
    if (maxLength == 0) return 0;
    const long count = transfer()->give(buffer, maxLength);
    spaceOfferArmed_ = true;
    requestDelivery();
    return count;
}

std::optional<NSStreamEvent> CFWriteStream::nextEvent(const FTPTransfer::Snapshot& snapshot) {
    if (makesFolder_) {
        if (snapshot.phase != FTPTransfer::Phase::succeeded || endDelivered_) return std::nullopt;
        endDelivered_ = true;
        status_ = NSStreamStatus::atEnd;
        return NSStreamEvent::endEncountered;
    }
    if (!spaceOfferArmed_ || snapshot.phase != FTPTransfer::Phase::open ||
        snapshot.bufferedBytes >= FTPTransfer::bufferLimit)
        return std::nullopt;
    spaceOfferArmed_ = false;
    return NSStreamEvent::hasSpaceAvailable;
}

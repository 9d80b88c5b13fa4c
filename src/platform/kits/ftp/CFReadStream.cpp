#include "platform/kits/ftp/CFReadStream.h"

#include "platform/kits/ftp/FTPRequest.h"

#include <algorithm>

std::shared_ptr<CFReadStream> CFReadStreamCreateWithFTPURL(const URL& url) {
    return std::shared_ptr<CFReadStream>(new CFReadStream(FTPAddress::fromURL(url)));
}

Result<FTPStream::Request> CFReadStream::makeRequest(const FTPAddress& address,
                                                     const FTPCredentials& credentials) {
    auto request = makeFTPRequest(address.urlText(), credentials);
    if (!request) return request.error();
    // A folder's address is listed (LIST), its bytes taken as the server sent them.
    return Request{std::move(*request),
                   address.namesFolder() ? FTPTransferDirection::listingFromServer
                                         : FTPTransferDirection::fromServer,
                   {}};
}

long CFReadStream::read(std::uint8_t* buffer, std::size_t maxLength) {
    const bool readable = status_ == NSStreamStatus::opening || status_ == NSStreamStatus::open ||
                          status_ == NSStreamStatus::atEnd;
    if (!readable || !transfer()) return -1;
    if (maxLength == 0) return 0;
    const long count = transfer()->take(buffer, std::min(maxLength, maximumReadLength));
    bytesOfferArmed_ = true;
    requestDelivery();
    return count;
}

std::optional<NSStreamEvent> CFReadStream::nextEvent(const FTPTransfer::Snapshot& snapshot) {
    const bool ended = snapshot.phase == FTPTransfer::Phase::succeeded && snapshot.bufferedBytes == 0;
    if (bytesOfferArmed_ && (snapshot.bufferedBytes > 0 || (ended && !endOffered_))) {
        bytesOfferArmed_ = false;
        endOffered_ = ended;
        return NSStreamEvent::hasBytesAvailable;
    }
    if (endOffered_ && !endDelivered_) {
        endDelivered_ = true;
        status_ = NSStreamStatus::atEnd;
        return NSStreamEvent::endEncountered;
    }
    return std::nullopt;
}

#include "platform/kits/ftp/CFWriteStream.h"

#include "platform/kits/ftp/FTPReplacingStore.h"
#include "platform/kits/ftp/FTPRequest.h"

#include <utility>

std::shared_ptr<CFWriteStream> CFWriteStreamCreateWithFTPURL(const URL& url) {
    return std::shared_ptr<CFWriteStream>(new CFWriteStream(FTPAddress::fromURL(url)));
}

Result<FTPStream::Request> CFWriteStream::makeRequest(const FTPAddress& address,
                                                      const FTPCredentials& credentials) {
    makesFolder_ = address.namesFolder();
    if (!makesFolder_) {
        const auto target = address.commandArgument();
        if (!target) return target.error();
        auto request = makeFTPRequest(address.urlText(), credentials);
        if (!request) return request.error();
        auto store = std::make_shared<FTPReplacingStore>(address, credentials);
        FTPTransfer::Around around{[store](CurlEasy& storeRequest) { return store->prepare(storeRequest); },
                                   [store](bool succeeded) { return store->settle(succeeded); }};
        return Request{std::move(*request), FTPTransferDirection::toServer, std::move(around)};
    }
    const auto folder = address.commandArgument();
    if (!folder) return folder.error();
    auto request = makeFTPRequest(address.loginFolderURLText(), credentials);
    if (!request) return request.error();
    (*request)->setCommandsAfterLogin({"MKD " + *folder});
    return Request{std::move(*request), FTPTransferDirection::none, {}};
}

CFWriteStream::~CFWriteStream() {
    // A writer that drops the stream without closing it never said where the file ends.
    abort();
}

void CFWriteStream::abort() {
    closeBreakingOff();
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

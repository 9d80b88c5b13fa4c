#include "platform/kits/ftp/CFWriteStream.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/kits/ftp/CFURLDestroyResource.h"
#include "platform/kits/ftp/FTPRequest.h"

#include <string_view>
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
        // Whether the name is free before the store decides whether a given-up file may be deleted; a
        // server without MDTM only keeps the file from being deleted.
        (*request)->setCommandsAfterLogin({"*MDTM " + *target});
        CURL* handle = (*request)->get();
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &CFWriteStream::watchStore);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, storeWatch_.get());
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
        fileURL_ = URL::URLWithString(address.urlText());
        credentials_ = credentials;
        return Request{std::move(*request), FTPTransferDirection::toServer};
    }
    const auto folder = address.commandArgument();
    if (!folder) return folder.error();
    auto request = makeFTPRequest(address.loginFolderURLText(), credentials);
    if (!request) return request.error();
    (*request)->setCommandsAfterLogin({"MKD " + *folder});
    return Request{std::move(*request), FTPTransferDirection::none};
}

CFWriteStream::~CFWriteStream() {
    // A writer that drops the stream without closing it never said where the file ends. (The worker also
    // still reports into storeWatch_ until then.)
    abort();
}

int CFWriteStream::watchStore(CURL*, curl_infotype type, char* data, std::size_t size, void* watch) {
    auto& store = *static_cast<StoreWatch*>(watch);
    const std::string_view text(data, size);
    if (type == CURLINFO_HEADER_OUT) {
        store.awaiting = text.starts_with("MDTM ")   ? StoreWatch::Awaiting::probeReply
                         : text.starts_with("STOR ") ? StoreWatch::Awaiting::storeReply
                                                     : StoreWatch::Awaiting::nothing;
        if (store.awaiting == StoreWatch::Awaiting::storeReply) store.storeSent = true;
    } else if (type == CURLINFO_HEADER_IN) {
        const auto awaited = std::exchange(store.awaiting, StoreWatch::Awaiting::nothing);
        if (awaited == StoreWatch::Awaiting::probeReply) store.targetWasAbsent = text.starts_with("550");
        if (awaited == StoreWatch::Awaiting::storeReply)
            store.storeRefused = text.starts_with("4") || text.starts_with("5");
    }
    return 0;
}

void CFWriteStream::abort() {
    if (status_ == NSStreamStatus::closed) return;
    closeBreakingOff();
    // A file the server confirmed whole before the abort came stays, and so does one the store did not
    // make (refused, or there before).
    const bool madeAndGivenUp =
        !makesFolder_ && transfer() && transfer()->snapshot().phase != FTPTransfer::Phase::succeeded &&
        storeWatch_->storeSent && !storeWatch_->storeRefused && storeWatch_->targetWasAbsent && fileURL_;
    if (!madeAndGivenUp) return;
    DispatchQueue::global().async(
        [url = *fileURL_, credentials = credentials_] { (void)CFURLDestroyResource(url, credentials); });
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

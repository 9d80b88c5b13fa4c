#include "platform/kits/ftp/FTPClient.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/URL.h"
#include "platform/kits/ftp/FTPReplacingStore.h"
#include "platform/kits/ftp/FTPRequest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::size_t readFromFile(char* into, std::size_t size, std::size_t count, void* descriptor) {
    const int fd = *static_cast<const int*>(descriptor);
    while (true) {
        const ssize_t read = ::read(fd, into, size * count);
        if (read >= 0) return static_cast<std::size_t>(read);
        if (errno != EINTR) return CURL_READFUNC_ABORT;
    }
}

int recordBytesSent(void* bytesSent, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    static_cast<std::atomic<std::uint64_t>*>(bytesSent)->store(static_cast<std::uint64_t>(uploaded));
    return abandonWhenEnding(nullptr, 0, 0, 0, 0);
}

} // namespace

bool FTPClient::uploadFile(const std::string& localPath, const FTPServer& server) {
    const std::string name = lastPathComponent(localPath);
    const auto fail = [&](const std::string& why) {
        consoleLog("FTP upload of " + name + " failed: " + why);
        return false;
    };
    bytesSent_ = 0;
    fileSize_ = 0;
    finished_ = false;

    // Opening never waits on a FIFO.
    auto opened = openRegularFile(localPath, O_RDONLY);
    if (!opened)
        return fail(opened.error().code == EINVAL ? "not a file" : std::strerror(opened.error().code));
    FileDescriptor file = std::move(*opened);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return fail(std::strerror(errno));
    fileSize_ = static_cast<std::uint64_t>(status.st_size);

    const auto url = server.urlForFileNamed(name);
    const auto fileAddress =
        url ? FTPAddress::fromURL(URL::URLWithString(*url)) : Result<FTPAddress>(Error{"no URL"});
    if (!fileAddress || !fileAddress->commandArgument())
        return fail("the destination or the name makes no FTP URL");
    const FTPCredentials credentials{server.userName, server.password};
    auto request = makeFTPRequest(*url, credentials);
    if (!request) return fail(request.error().localizedDescription);
    FTPReplacingStore store(*fileAddress, credentials);
    if (auto refusal = store.prepare(**request)) {
        (void)store.settle(false);
        return fail(refusal->localizedDescription);
    }
    CURL* handle = (*request)->get();
    int descriptor = file.get();
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &readFromFile);
    curl_easy_setopt(handle, CURLOPT_READDATA, &descriptor);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(status.st_size));
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &recordBytesSent);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &bytesSent_);

    // Given up once the process is asked to end: the progress callback, and the store's connections,
    // which the ending breaks, for the waits no callback cuts short.
    const CURLcode outcome = curl_easy_perform(handle);
    if (outcome != CURLE_OK) {
        (void)store.settle(false);
        return fail((*request)->errorFor(outcome).localizedDescription);
    }
    if (auto failure = store.settle(true)) return fail(failure->localizedDescription);
    bytesSent_ = fileSize_.load();
    finished_ = true;
    return true;
}

FTPProgressInfo FTPClient::progress() const {
    FTPProgressInfo info;
    info.fileSize = fileSize_;
    info.bytesProcessed = std::min(bytesSent_.load(), info.fileSize);
    if (info.fileSize > 0) {
        info.progress = static_cast<double>(info.bytesProcessed) / static_cast<double>(info.fileSize);
    } else {
        info.progress = finished_ ? 1 : 0;
    }
    return info;
}

#include "cloud/ftp/FTPDownloadFile.h"

#include "platform/foundation/NSUUID.h"
#include "platform/foundation/PrivateModes.h"
#include "platform/foundation/SafeJoin.h"
#include "shared/LandDownload.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Result<FTPDownloadFile> FTPDownloadFile::create(const std::string& folder, const std::string& name,
                                                DeclaredSize declared) {
    if (!safeJoin(folder, visibleFileName(name)))
        return Error{"\"" + name + "\" cannot be saved under that name"};
    const auto temporary = safeJoin(folder, ".download-" + NSUUID().UUIDString());
    if (!temporary) return Error{"Cannot write into " + folder};
    const int descriptor =
        ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, privateFileMode);
    if (descriptor < 0) return Error{"Cannot write " + *temporary + ": " + std::strerror(errno)};
    return FTPDownloadFile(folder, name, declared, *temporary, descriptor);
}

FTPDownloadFile::FTPDownloadFile(std::string folder, std::string name, DeclaredSize declared,
                                 std::string temporaryPath, int descriptor)
    : folder_(std::move(folder)), name_(std::move(name)), declared_(declared),
      temporaryPath_(std::move(temporaryPath)), descriptor_(descriptor) {}

FTPDownloadFile::FTPDownloadFile(FTPDownloadFile&& other) noexcept
    : folder_(std::move(other.folder_)), name_(std::move(other.name_)), declared_(other.declared_),
      temporaryPath_(std::exchange(other.temporaryPath_, std::string())),
      descriptor_(std::move(other.descriptor_)) {}

FTPDownloadFile::~FTPDownloadFile() {
    discard();
}

void FTPDownloadFile::discard() {
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

long FTPDownloadFile::write(const std::uint8_t* bytes, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const auto written = ::write(descriptor_.get(), bytes + done, length - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return -1;
        done += static_cast<std::size_t>(written);
    }
    return static_cast<long>(done);
}

Result<std::string> FTPDownloadFile::keep() {
    if (temporaryPath_.empty()) return Error{"nothing to keep"};
    if (::fsync(descriptor_.get()) != 0) return Error{"Cannot write " + temporaryPath_};
    // The temporary file is used up whether it lands or not. libcurl fails a transfer that ends short of
    // what SIZE answered, but a server may refuse SIZE: the listed size is what holds.
    return landDownload(std::exchange(temporaryPath_, std::string()), folder_, name_, declared_);
}

#include "cloud/ftp/FTPDownloadFile.h"

Result<FTPDownloadFile> FTPDownloadFile::create(const std::string& folder, const std::string& name,
                                                DeclaredSize declared) {
    if (!landingPath(folder, name)) return Error{"\"" + name + "\" cannot be saved under that name"};
    auto file = DownloadFile::create(folder);
    if (!file) return file.error();
    if (declared.bytes) file->limitTo(*declared.bytes);
    return FTPDownloadFile(folder, name, declared, std::move(*file));
}

FTPDownloadFile::FTPDownloadFile(std::string folder, std::string name, DeclaredSize declared,
                                 DownloadFile file)
    : folder_(std::move(folder)), name_(std::move(name)), declared_(declared), file_(std::move(file)) {}

Result<void> FTPDownloadFile::write(const std::uint8_t* bytes, std::size_t length) {
    auto written = file_.append(bytes, length);
    if (written || written.error().code == DownloadFile::pastDeclaredSize) return written;
    // The road's own status for a local write that fails.
    return Error{"File write error", written.error().code};
}

Result<std::string> FTPDownloadFile::keep() {
    // libcurl fails a transfer that ends short of what SIZE answered, but a server may refuse SIZE: the
    // listed size is what holds.
    auto kept = file_.keep();
    if (!kept) return kept.error();
    return landDownload(*kept, folder_, name_, declared_);
}

#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Result.h"
#include "shared/LandDownload.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// One file being downloaded into a local folder: the bytes go to a hidden temporary file beside the
// target, which keep() lands (landDownload) at the size declared for it, without replacing anything (a
// taken name gets a free one, "name 1.mp3"); a download given up, or the object dropped before keep(), leaves
// nothing behind and never touches a file already there. Main thread only.
class FTPDownloadFile {
  public:
    // Opens the temporary file for folder/name; fails for a name that is not a plain file name.
    static Result<FTPDownloadFile> create(const std::string& folder, const std::string& name,
                                          DeclaredSize declared);
    FTPDownloadFile(FTPDownloadFile&& other) noexcept;
    FTPDownloadFile& operator=(FTPDownloadFile&&) = delete;
    FTPDownloadFile(const FTPDownloadFile&) = delete;
    ~FTPDownloadFile();

    // The count written (all bytes, EINTR retried), or -1 after an error.
    long write(const std::uint8_t* bytes, std::size_t length);
    // Moves the file into place; the path it got.
    Result<std::string> keep();

  private:
    FTPDownloadFile(std::string folder, std::string name, DeclaredSize declared, std::string temporaryPath,
                    int descriptor);
    void discard();

    std::string folder_;
    std::string name_;
    DeclaredSize declared_;
    std::string temporaryPath_;
    FileDescriptor descriptor_;
};

#pragma once

#include "platform/foundation/DownloadFile.h"
#include "platform/foundation/Result.h"
#include "shared/LandDownload.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One file being downloaded into a local folder: the bytes go to an unnamed file in the folder
// (DownloadFile), held to the size declared for it (a server may refuse SIZE: the listed size holds), which
// keep() lands (landDownload) at that size, without replacing anything (a taken name gets a free one,
// "name 1.mp3"); a download given up, or the object dropped before keep(), leaves nothing behind and never
// touches a file already there. Main thread only.
class FTPDownloadFile {
  public:
    // Opens the file for folder/name; fails for a name that is not a plain file name.
    static Result<FTPDownloadFile> create(const std::string& folder, const std::string& name,
                                          DeclaredSize declared);

    // Writes all of bytes; a write that fails or bytes past the declared size end the download: the error
    // says which.
    Result<void> write(const std::uint8_t* bytes, std::size_t length);
    // Moves the file into place; the path it got.
    Result<std::string> keep();

  private:
    FTPDownloadFile(std::string folder, std::string name, DeclaredSize declared, DownloadFile file);

    std::string folder_;
    std::string name_;
    DeclaredSize declared_;
    DownloadFile file_;
};

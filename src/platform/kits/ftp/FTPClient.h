#pragma once

#include "platform/kits/ftp/FTPProgressInfo.h"
#include "platform/kits/ftp/FTPServer.h"

#include <atomic>
#include <cstdint>
#include <string>

// Uploads local files into a folder of an FTP server (STOR), on a thread of its own.
//
// Protocol: uploadFile is called from one thread at a time (not the main thread: it blocks until the
// server has confirmed the file or the upload has failed). progress() may be read from any thread, at
// any time, also while an upload runs. A client may upload again after an upload has ended.
class FTPClient {
  public:
    // Sends the file at the local path into the server's destination folder under the file's own name
    // (the last component of the path; a file of that name there is replaced whole, or stays as it was:
    // FTPReplacingStore). True when the server confirmed the whole file and it stands at its name; a
    // failure writes one console line naming the file, never the login.
    bool uploadFile(const std::string& localPath, const FTPServer& server);

    FTPProgressInfo progress() const;

  private:
    std::atomic<std::uint64_t> bytesSent_{0};
    std::atomic<std::uint64_t> fileSize_{0};
    std::atomic<bool> finished_{false};
};

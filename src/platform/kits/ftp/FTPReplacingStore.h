#pragma once

#include "platform/foundation/EndingWork.h"
#include "platform/foundation/Result.h"
#include "platform/kits/ReplacingUpload.h"
#include "platform/kits/ftp/FTPAddress.h"
#include "platform/kits/ftp/FTPCredentials.h"
#include "platform/net/CurlEasy.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

// One FTP store of a file to a name, kept whole or as it was (ReplacingUpload.h): every road that stores
// a file (the FTP client's uploads, the write stream's) goes through it.
//
// Before the store, a login of its own asks what is at the name (MLST; CWD, MDTM and SIZE where MLST is
// missing) and whether the account may rename there (RNFR of the file at the name, or of its folder); the
// store then goes under a temporary name beside the name (renamed onto it by ReplacingUpload::commit
// once the server confirmed the file), directly (a free name where the server renames nothing), or not
// at all (a taken name there, or a name holding no file). After a store that failed or was given up,
// what it made is removed (DELE), on a global queue; while the device is ending, within its ending bound
// (EndingWork), past which the file stays and the name is untouched.
//
// Protocol: prepare, then the store on the request prepare set up, then settle once; all on one worker
// thread, which waits for the server (not the main thread).
class FTPReplacingStore {
  public:
    // fileAddress names the file (not a folder).
    FTPReplacingStore(FTPAddress fileAddress, FTPCredentials credentials);
    ~FTPReplacingStore();
    FTPReplacingStore(const FTPReplacingStore&) = delete;
    FTPReplacingStore& operator=(const FTPReplacingStore&) = delete;

    // Asks the server, then points the store request at where the bytes go (and watches its STOR);
    // an error when the store must not be made.
    std::optional<Error> prepare(CurlEasy& storeRequest);
    // After the store: stored whole, the file is put at the name (an error when that fails, the name then
    // as it was); else what it made is removed.
    std::optional<Error> settle(bool stored);

  private:
    struct Watch;
    static int watchStore(CURL*, curl_infotype type, char* data, std::size_t size, void* watch);
    // The server's key for ReplacingUpload::renamesRefused: its address and the user.
    std::string serverKey() const;
    std::string urlOf(const std::string& name) const;
    // Stores the whole temporary file at the name, through this device (the server renames nothing).
    std::optional<Error> storeCopyAtName();
    // Removes what a given-up store made, without waiting for the server.
    void removeMadeLater(const std::string& name, const std::string& what);

    FTPAddress address_;
    FTPCredentials credentials_;
    std::string folderArgument_; // the folder's command argument with its "/", "" for the login folder
    std::string name_;           // the name's command argument within the folder
    std::string temporary_;
    ReplacingUpload::Way way_ = ReplacingUpload::Way::refused;
    bool nameWasFree_ = false;
    std::unique_ptr<Watch> watch_;
    // From prepare to settle the ending waits for this store (within its bound).
    std::unique_ptr<EndingWork::Hold> hold_;
};

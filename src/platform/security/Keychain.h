#pragma once

#include "platform/foundation/StoredObject.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Secrets (passwords, tokens, the passcode) by account name, in one file that only the user can read:
// the folder is 0700, the file 0600, and every change is written atomically. Safe from any thread.
// Values never reach the console.
//
// At load the folder and the file are brought back to those modes. The keychain refuses (one console line)
// a folder or file that is a symbolic link (never followed), that belongs to another user, or that cannot
// be read: it is left untouched, and secrets set in this session live in memory only (the setters answer
// false). A file that cannot be parsed, or nests too deeply, is moved aside and the keychain starts empty.
// Either way fileStatus() says the file was unreadable, and why: what it held is unknown, not absent.
class Keychain {
  public:
    explicit Keychain(std::string directory);

    // The application's store, in the data folder's Keychain/.
    static Keychain& shared();
    // Reads the shared store's file again, as a new process would.
    static void resetShared();

    // How the file was found at load (readStoredFile): present, absent, or unreadable with the reason.
    StoredFileStatus fileStatus() const;
    std::string filePath() const;

    std::optional<std::string> stringForAccount(const std::string& account) const;
    // True when the change is saved.
    bool setString(const std::string& value, const std::string& account);
    bool removeAccount(const std::string& account);
    // Whether the last change reached the file. Screens ask it after a kit stored a sign-in on its own.
    bool lastChangeSaved() const;

  private:
    void load();
    StoredFile readFile() const;
    // Writes items as the file; false (one console line) when it was not written.
    bool save(const nlohmann::json& items);
    bool saveChange(nlohmann::json changed);

    std::string directory_;
    mutable std::mutex mutex_;
    nlohmann::json items_ = nlohmann::json::object();
    StoredFileStatus status_;
    bool savesToFile_ = true;
    bool lastChangeSaved_ = true;
};

#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Secrets (passwords, tokens, the passcode) by account name, in one file that only the user can read:
// the folder is 0700, the file 0600, and every change is written atomically. Safe from any thread.
// Values never reach the console.
class Keychain {
  public:
    explicit Keychain(std::string directory);

    // The application's store, in the data folder's Keychain/.
    static Keychain& shared();
    // Reads the shared store's file again, as a new process would.
    static void resetShared();

    std::optional<std::string> stringForAccount(const std::string& account) const;
    bool setString(const std::string& value, const std::string& account);
    bool removeAccount(const std::string& account);

  private:
    void load();
    bool save();

    std::string directory_;
    mutable std::mutex mutex_;
    nlohmann::json items_ = nlohmann::json::object();
};

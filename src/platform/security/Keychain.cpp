#include "platform/security/Keychain.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"

#include <cerrno>
#include <sys/stat.h>

Keychain::Keychain(std::string directory) : directory_(std::move(directory)) {
    load();
}

Keychain& Keychain::shared() {
    static Keychain* keychain = new Keychain(ApplicationHome::keychainDirectory());
    return *keychain;
}

void Keychain::resetShared() {
    Keychain& keychain = shared();
    std::lock_guard lock(keychain.mutex_);
    keychain.directory_ = ApplicationHome::keychainDirectory();
    keychain.load();
}

void Keychain::load() {
    items_ = nlohmann::json::object();
    auto contents = readWholeFile(directory_ + "/keychain.json");
    if (!contents) return;
    auto parsed = nlohmann::json::parse(*contents, nullptr, false);
    if (parsed.is_object()) {
        items_ = std::move(parsed);
    } else if (auto aside = moveAsideUnreadable(directory_ + "/keychain.json")) {
        consoleLog("Keychain file could not be read; moved aside to " + *aside + " and the keychain starts empty");
    } else {
        consoleLog("Keychain file could not be read and could not be moved aside; it is treated as empty");
    }
}

bool Keychain::save() {
    if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST) {
        consoleLog("Keychain folder could not be created: " + directory_);
        return false;
    }
    ::chmod(directory_.c_str(), 0700);
    // A secret that is not UTF-8 is kept with replacement characters rather than failing every save.
    const auto text = items_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto written = writeFileAtomically(directory_ + "/keychain.json", text, 0600);
    if (!written) consoleLog("Keychain could not be saved: " + written.error().localizedDescription);
    return written.ok();
}

std::optional<std::string> Keychain::stringForAccount(const std::string& account) const {
    std::lock_guard lock(mutex_);
    auto found = items_.find(account);
    if (found == items_.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool Keychain::setString(const std::string& value, const std::string& account) {
    std::lock_guard lock(mutex_);
    items_[account] = value;
    return save();
}

bool Keychain::removeAccount(const std::string& account) {
    std::lock_guard lock(mutex_);
    if (items_.erase(account) == 0) return true;
    return save();
}

// Feeds arbitrary bytes to the settings store and the keychain as their files: whatever the file, loading
// ends (a file nested deeper than the stores allow is refused, not walked), every typed read of every key
// answers without undefined behaviour, and a value set afterwards is saved and read back by a new load.
// The same bytes as Services.json: loading ends (a file beyond the reader's limits is moved aside like an
// unparsable one), and the file left behind is one a second start reads without moving anything aside.

#include "platform/foundation/ConfigurationFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/security/Keychain.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder =
        std::filesystem::path(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") /
        ("quorvane-fuzz-stores-" + std::to_string(::getpid()));
    return folder;
}

void writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) std::abort();
}

// Every typed read the application makes, of one key.
void readEveryWay(const NSUserDefaults& defaults, const std::string& key) {
    (void)defaults.objectForKey(key);
    (void)defaults.integerForKey(key);
    (void)defaults.floatForKey(key);
    (void)defaults.doubleForKey(key);
    (void)defaults.boolForKey(key);
    (void)defaults.stringForKey(key);
    (void)defaults.dataForKey(key);
    (void)defaults.dateForKey(key);
    (void)defaults.arrayForKey(key);
    (void)defaults.dictionaryForKey(key);
}

void checkPreferences(const std::filesystem::path& folder, const std::uint8_t* data, std::size_t size) {
    const std::string path = (folder / "Preferences.json").string();
    writeFile(path, data, size);
    NSUserDefaults defaults(path);
    std::vector<std::string> keys = {"AudioBitRate", "playbackSpeed", "iCloudSync", "selectedSortCriteria"};
    const auto stored = defaults.dictionaryRepresentation();
    for (const auto& [key, value] : stored.items())
        keys.push_back(key);
    for (const auto& key : keys)
        readEveryWay(defaults, key);
    defaults.setInteger(160, "fuzz.saved");
    if (defaults.synchronize() && NSUserDefaults(path).integerForKey("fuzz.saved") != 160) std::abort();
}

void checkKeychain(const std::filesystem::path& folder, const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path directory = folder / "Keychain";
    std::filesystem::create_directory(directory);
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all);
    writeFile(directory / "keychain.json", data, size);
    Keychain keychain(directory.string());
    for (const char* account : {"PasscodeKey", "sugarSyncRefreshToken", "WDPassword"})
        (void)keychain.stringForAccount(account);
    if (keychain.setString("1234", "fuzz.saved") &&
        Keychain(directory.string()).stringForAccount("fuzz.saved") != "1234")
        std::abort();
}

int filesBeside(const std::filesystem::path& folder, const std::string& name) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename() != name;
    return count;
}

void checkServices(const std::filesystem::path& folder, const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path directory = folder / "Services";
    std::filesystem::create_directory(directory);
    const std::string path = (directory / "Services.json").string();
    writeFile(path, data, size);
    const std::vector<ConfigurationDefault> defaults{{"BOX_CLIENT_ID", "box-id"},
                                                     {"DROPBOX_APP_KEY", "dropbox-key"},
                                                     {"WEBDAV_BASE_URL", "https://dav.example.com"}};
    ConfigurationFile first(path, "QUORVANE_FUZZ_", defaults);
    for (const auto& entry : defaults)
        (void)first.valueForKey(entry.key);
    const int aside = filesBeside(directory, "Services.json");
    ConfigurationFile second(path, "QUORVANE_FUZZ_", defaults);
    if (filesBeside(directory, "Services.json") != aside) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setConsoleSink([](std::string_view) {}); // files moved aside are reported here, as they should be
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = scratchFolder();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    checkPreferences(folder, data, size);
    checkKeychain(folder, data, size);
    checkServices(folder, data, size);
    std::filesystem::remove_all(folder);
    return 0;
}

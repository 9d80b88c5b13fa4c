/*
 * Maps each ServiceSetting to a key in Services.json and to a compiled default. Compile-time
 * checks make sure the table follows the enum's order and each service's key prefixes.
 * serviceSetting loads the configuration file lazily, under a mutex, on first use and keeps it.
 * reloadServiceConfiguration drops it, so the next read loads the file again.
 */
#include "shared/ServiceConfiguration.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/ConfigurationFile.h"
#include "platform/foundation/Shared.h"
#include "platform/kits/CloudServices.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// One row per setting: the enum value, the service it belongs to, its key in the file, and the
// default handed to ConfigurationFile.
struct Definition {
    ServiceSetting setting;
    // The service the setting belongs to; none for the application's own.
    std::optional<CloudService> service;
    std::string_view key;
    std::string_view defaultValue;
};

// Services.json lists the settings in this order. Values the services issue per build and that this
// build has none of (Google and OneDrive ids, Box client values, redirect addresses) start empty; Box's
// redirect is the address of the scheme its sign-in sheet waits for.
constexpr std::array definitions{
    Definition{ServiceSetting::boxClientID, CloudService::box, "BOX_CLIENT_ID", ""},
    Definition{ServiceSetting::boxClientSecret, CloudService::box, "BOX_CLIENT_SECRET", ""},
    Definition{ServiceSetting::boxRedirectURI, CloudService::box, "BOX_REDIRECT_URI", "myboxapp://callback"},
    Definition{ServiceSetting::boxAuthorizationBaseURL, CloudService::box, "BOX_AUTHORIZATION_BASE_URL",
               "https://account.box.com"},
    Definition{ServiceSetting::boxAPIBaseURL, CloudService::box, "BOX_API_BASE_URL", "https://api.box.com"},
    Definition{ServiceSetting::boxUploadBaseURL, CloudService::box, "BOX_UPLOAD_BASE_URL",
               "https://upload.box.com"},
    Definition{ServiceSetting::dropboxAppKey, CloudService::dropbox, "DROPBOX_APP_KEY", "q7wd3kfa5hxvt1b"},
    Definition{ServiceSetting::dropboxRedirectURI, CloudService::dropbox, "DROPBOX_REDIRECT_URI", ""},
    Definition{ServiceSetting::dropboxWebBaseURL, CloudService::dropbox, "DROPBOX_WEB_BASE_URL",
               "https://www.dropbox.com"},
    Definition{ServiceSetting::dropboxAPIBaseURL, CloudService::dropbox, "DROPBOX_API_BASE_URL",
               "https://api.dropboxapi.com"},
    Definition{ServiceSetting::dropboxContentBaseURL, CloudService::dropbox, "DROPBOX_CONTENT_BASE_URL",
               "https://content.dropboxapi.com"},
    Definition{ServiceSetting::googleClientID, CloudService::googleDrive, "GOOGLE_CLIENT_ID", ""},
    Definition{ServiceSetting::googleClientSecret, CloudService::googleDrive, "GOOGLE_CLIENT_SECRET", ""},
    Definition{ServiceSetting::googleRedirectURI, CloudService::googleDrive, "GOOGLE_REDIRECT_URI", ""},
    Definition{ServiceSetting::googleAccountsBaseURL, CloudService::googleDrive, "GOOGLE_ACCOUNTS_BASE_URL",
               "https://accounts.google.com"},
    Definition{ServiceSetting::googleTokenBaseURL, CloudService::googleDrive, "GOOGLE_TOKEN_BASE_URL",
               "https://oauth2.googleapis.com"},
    Definition{ServiceSetting::googleDriveAPIBaseURL, CloudService::googleDrive, "GOOGLE_DRIVE_API_BASE_URL",
               "https://www.googleapis.com"},
    Definition{ServiceSetting::googleDriveWebBaseURL, CloudService::googleDrive, "GOOGLE_DRIVE_WEB_BASE_URL",
               "https://drive.google.com"},
    Definition{ServiceSetting::oneDriveApplicationID, CloudService::oneDrive, "ONEDRIVE_APPLICATION_ID", ""},
    Definition{ServiceSetting::oneDriveRedirectURI, CloudService::oneDrive, "ONEDRIVE_REDIRECT_URI", ""},
    Definition{ServiceSetting::microsoftLoginBaseURL, CloudService::oneDrive, "MICROSOFT_LOGIN_BASE_URL",
               "https://login.microsoftonline.com/common/oauth2/v2.0"},
    Definition{ServiceSetting::microsoftGraphBaseURL, CloudService::oneDrive, "MICROSOFT_GRAPH_BASE_URL",
               "https://graph.microsoft.com/v1.0"},
    Definition{ServiceSetting::sugarSyncApplicationID, CloudService::sugarSync, "SUGARSYNC_APPLICATION_ID",
               "/sc/6194057/826_917460813"},
    Definition{ServiceSetting::sugarSyncAccessKeyID, CloudService::sugarSync, "SUGARSYNC_ACCESS_KEY_ID",
               "Nhb5TqLw0XeVf2RgYs8KpUd4JmC"},
    Definition{ServiceSetting::sugarSyncPrivateAccessKey, CloudService::sugarSync,
               "SUGARSYNC_PRIVATE_ACCESS_KEY", "Rq7Lp2WxYb9TdKv4HsNe6GuJc3FmBa8QzXo1VtEiUwS"},
    Definition{ServiceSetting::sugarSyncAPIBaseURL, CloudService::sugarSync, "SUGARSYNC_API_BASE_URL",
               "https://api.sugarsync.com"},
    Definition{ServiceSetting::storeLookupBaseURL, std::nullopt, "STORE_LOOKUP_BASE_URL",
               "https://itunes.apple.com"},
};

// Each setting sits at its own index, so a lookup is an index and no setting is left out.
constexpr bool definitionsFollowTheSettings() {
    // Index i must hold the setting whose enum value is i: boxClientID at 0, boxClientSecret at 1,
    // and so on.
    for (std::size_t index = 0; index < definitions.size(); ++index)
        if (static_cast<std::size_t>(definitions[index].setting) != index) return false;
    // Ties the row count to storeLookupBaseURL as the last enumerator, so a short table fails the
    // build.
    return static_cast<std::size_t>(ServiceSetting::storeLookupBaseURL) + 1 == definitions.size();
}
// With this proved at compile time, definitionOf can use the enum value directly as an index.
static_assert(definitionsFollowTheSettings(), "one definition per ServiceSetting, in the enum's order");

// A service's keys start with one of the prefixes the services table gives it, so Services.json reads
// by service; the application's own keys start with none of them.
constexpr bool keyHasPrefixOf(std::string_view key, CloudService service) {
    // Empty prefixes are skipped, since every key starts with the empty string.
    for (const auto prefix : cloudServiceRow(service).settingPrefixes)
        if (!prefix.empty() && key.starts_with(prefix)) return true;
    return false;
}

constexpr bool keysFollowTheServices() {
    for (const auto& definition : definitions) {
        // A service's key needs one of that service's prefixes. A key with no service must match
        // no service's prefix at all.
        if (definition.service && !keyHasPrefixOf(definition.key, *definition.service)) return false;
        if (!definition.service)
            for (const auto& row : cloudServices)
                if (keyHasPrefixOf(definition.key, row.service)) return false;
    }
    return true;
}
static_assert(keysFollowTheServices(), "each service's keys start with its prefix from the services table");

// A constant-time lookup that relies on the order proved by the static_assert above.
const Definition& definitionOf(ServiceSetting setting) {
    return definitions[static_cast<std::size_t>(setting)];
}

// Guards the lazily loaded configuration; both serviceSetting and reloadServiceConfiguration hold
// it.
std::mutex configurationMutex;
std::shared_ptr<const ConfigurationFile>& loadedConfiguration() {
    // A static created on first call. An empty pointer in it means nothing is loaded yet, which
    // serviceSetting checks before each read.
    static Shared<std::shared_ptr<const ConfigurationFile>> configuration;
    return *configuration;
}

std::shared_ptr<const ConfigurationFile> loadConfiguration() {
    // The defaults are rebuilt from the table, in table order, on every load.
    std::vector<ConfigurationDefault> defaults;
    for (const auto& definition : definitions)
        defaults.push_back({std::string(definition.key), std::string(definition.defaultValue)});
    return std::make_shared<const ConfigurationFile>(ApplicationHome::path() + "/Services.json", "QUORVANE_",
                                                     defaults);
}

} // namespace

// Reads the compiled key straight from the table, with no file access and no lock.
std::string_view serviceSettingKey(ServiceSetting setting) {
    return definitionOf(setting).key;
}

// The compiled default, not the value the loaded file gives.
std::string_view serviceSettingDefault(ServiceSetting setting) {
    return definitionOf(setting).defaultValue;
}

std::string serviceSetting(ServiceSetting setting) {
    // The lock covers both load and read, so a reload on another thread cannot free the
    // configuration in the middle of a read.
    std::lock_guard lock(configurationMutex);
    auto& configuration = loadedConfiguration();
    // Loads on the first call, and on the first call after each reload.
    if (!configuration) configuration = loadConfiguration();
    // The value is returned as a copy made under the lock, so it stays valid after a later reload.
    return configuration->valueForKey(serviceSettingKey(setting));
}

void reloadServiceConfiguration() {
    std::lock_guard lock(configurationMutex);
    // Only drops the pointer. The file is read again at the next serviceSetting, not here.
    loadedConfiguration().reset();
}

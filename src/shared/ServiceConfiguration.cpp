#include "shared/ServiceConfiguration.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/ConfigurationFile.h"
#include "platform/foundation/Shared.h"

#include <array>
#include <memory>
#include <mutex>

namespace {

struct Definition {
    ServiceSetting setting;
    std::string_view key;
    std::string_view defaultValue;
};

// Services.json lists the settings in this order. Values the services issue per build and that this
// build has none of (Google and OneDrive ids, Box client values, redirect addresses) start empty; Box's
// redirect is the address of the scheme its sign-in sheet waits for.
constexpr std::array definitions{
    Definition{ServiceSetting::boxClientID, "BOX_CLIENT_ID", ""},
    Definition{ServiceSetting::boxClientSecret, "BOX_CLIENT_SECRET", ""},
    Definition{ServiceSetting::boxRedirectURI, "BOX_REDIRECT_URI", "myboxapp://callback"},
    Definition{ServiceSetting::boxAuthorizationBaseURL, "BOX_AUTHORIZATION_BASE_URL",
               "https://account.box.com"},
    Definition{ServiceSetting::boxAPIBaseURL, "BOX_API_BASE_URL", "https://api.box.com"},
    Definition{ServiceSetting::boxUploadBaseURL, "BOX_UPLOAD_BASE_URL", "https://upload.box.com"},
    Definition{ServiceSetting::dropboxAppKey, "DROPBOX_APP_KEY", "q7wd3kfa5hxvt1b"},
    Definition{ServiceSetting::dropboxRedirectURI, "DROPBOX_REDIRECT_URI", ""},
    Definition{ServiceSetting::dropboxWebBaseURL, "DROPBOX_WEB_BASE_URL", "https://www.dropbox.com"},
    Definition{ServiceSetting::dropboxAPIBaseURL, "DROPBOX_API_BASE_URL", "https://api.dropboxapi.com"},
    Definition{ServiceSetting::dropboxContentBaseURL, "DROPBOX_CONTENT_BASE_URL",
               "https://content.dropboxapi.com"},
    Definition{ServiceSetting::googleClientID, "GOOGLE_CLIENT_ID", ""},
    Definition{ServiceSetting::googleClientSecret, "GOOGLE_CLIENT_SECRET", ""},
    Definition{ServiceSetting::googleRedirectURI, "GOOGLE_REDIRECT_URI", ""},
    Definition{ServiceSetting::googleAccountsBaseURL, "GOOGLE_ACCOUNTS_BASE_URL",
               "https://accounts.google.com"},
    Definition{ServiceSetting::googleTokenBaseURL, "GOOGLE_TOKEN_BASE_URL", "https://oauth2.googleapis.com"},
    Definition{ServiceSetting::googleDriveAPIBaseURL, "GOOGLE_DRIVE_API_BASE_URL",
               "https://www.googleapis.com"},
    Definition{ServiceSetting::googleDriveWebBaseURL, "GOOGLE_DRIVE_WEB_BASE_URL",
               "https://drive.google.com"},
    Definition{ServiceSetting::oneDriveApplicationID, "ONEDRIVE_APPLICATION_ID", ""},
    Definition{ServiceSetting::oneDriveRedirectURI, "ONEDRIVE_REDIRECT_URI", ""},
    Definition{ServiceSetting::microsoftLoginBaseURL, "MICROSOFT_LOGIN_BASE_URL",
               "https://login.microsoftonline.com/common/oauth2/v2.0"},
    Definition{ServiceSetting::microsoftGraphBaseURL, "MICROSOFT_GRAPH_BASE_URL",
               "https://graph.microsoft.com/v1.0"},
    Definition{ServiceSetting::sugarSyncApplicationID, "SUGARSYNC_APPLICATION_ID",
               "/sc/6194057/826_917460813"},
    Definition{ServiceSetting::sugarSyncAccessKeyID, "SUGARSYNC_ACCESS_KEY_ID",
               "Nhb5TqLw0XeVf2RgYs8KpUd4JmC"},
    Definition{ServiceSetting::sugarSyncPrivateAccessKey, "SUGARSYNC_PRIVATE_ACCESS_KEY",
               "Rq7Lp2WxYb9TdKv4HsNe6GuJc3FmBa8QzXo1VtEiUwS"},
    Definition{ServiceSetting::sugarSyncAPIBaseURL, "SUGARSYNC_API_BASE_URL", "https://api.sugarsync.com"},
    Definition{ServiceSetting::storeLookupBaseURL, "STORE_LOOKUP_BASE_URL", "https://itunes.apple.com"},
};

// Each setting sits at its own index, so a lookup is an index and no setting is left out.
constexpr bool definitionsFollowTheSettings() {
    for (std::size_t index = 0; index < definitions.size(); ++index)
        if (static_cast<std::size_t>(definitions[index].setting) != index) return false;
    return static_cast<std::size_t>(ServiceSetting::storeLookupBaseURL) + 1 == definitions.size();
}
static_assert(definitionsFollowTheSettings(), "one definition per ServiceSetting, in the enum's order");

const Definition& definitionOf(ServiceSetting setting) {
    return definitions[static_cast<std::size_t>(setting)];
}

std::mutex configurationMutex;
std::shared_ptr<const ConfigurationFile>& loadedConfiguration() {
    static Shared<std::shared_ptr<const ConfigurationFile>> configuration;
    return *configuration;
}

std::shared_ptr<const ConfigurationFile> loadConfiguration() {
    std::vector<ConfigurationDefault> defaults;
    for (const auto& definition : definitions)
        defaults.push_back({std::string(definition.key), std::string(definition.defaultValue)});
    return std::make_shared<const ConfigurationFile>(ApplicationHome::path() + "/Services.json", "QUORVANE_",
                                                     defaults);
}

} // namespace

std::string_view serviceSettingKey(ServiceSetting setting) {
    return definitionOf(setting).key;
}

std::string_view serviceSettingDefault(ServiceSetting setting) {
    return definitionOf(setting).defaultValue;
}

std::string serviceSetting(ServiceSetting setting) {
    std::lock_guard lock(configurationMutex);
    auto& configuration = loadedConfiguration();
    if (!configuration) configuration = loadConfiguration();
    return configuration->valueForKey(serviceSettingKey(setting));
}

void reloadServiceConfiguration() {
    std::lock_guard lock(configurationMutex);
    loadedConfiguration().reset();
}

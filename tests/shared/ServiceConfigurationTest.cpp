/*
 * Checks the service configuration. It covers a key per setting, defaults written to Services.json
 * under the application home on the first read, environment values overriding file values without
 * being written back, the box client values read through it, and no secret printed while broken
 * files are read. everySetting relies on the enum running from zero to storeLookupBaseURL with no
 * gaps. reloadServiceConfiguration follows each change to the file or the environment, so reads
 * see the new values.
 */
#include "shared/ServiceConfiguration.h"
#include "platform/foundation/ApplicationHome.h"
#include "shared/BoxClientValues.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TemporaryFolder.h"
#include "support/http/TextPattern.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

namespace {

class ServiceConfigurationTest : public DataFolderTest {
  protected:
    static std::string servicesPath() { return ApplicationHome::path() + "/Services.json"; }

    static std::vector<ServiceSetting> everySetting() {
        std::vector<ServiceSetting> settings;
        // The cast assumes the values run from 0 up to storeLookupBaseURL without gaps; a setting
        // placed after it would be left out.
        for (int index = 0; index <= static_cast<int>(ServiceSetting::storeLookupBaseURL); ++index)
            settings.push_back(static_cast<ServiceSetting>(index));
        return settings;
    }
};

TEST_F(ServiceConfigurationTest, FirstReadWritesEveryDefault) {
    struct Case {
        ServiceSetting setting;
        std::string key;
        std::string value;
    };
    // The test relies on the fixture starting without Services.json, so these reads are the first
    // ones and they write the file.
    const std::vector<Case> cases{
        {ServiceSetting::dropboxAppKey, "DROPBOX_APP_KEY", "q7wd3kfa5hxvt1b"},
        {ServiceSetting::sugarSyncApplicationID, "SUGARSYNC_APPLICATION_ID", "/sc/6194057/826_917460813"},
        {ServiceSetting::sugarSyncAccessKeyID, "SUGARSYNC_ACCESS_KEY_ID", "Nhb5TqLw0XeVf2RgYs8KpUd4JmC"},
        {ServiceSetting::sugarSyncPrivateAccessKey, "SUGARSYNC_PRIVATE_ACCESS_KEY",
         "Rq7Lp2WxYb9TdKv4HsNe6GuJc3FmBa8QzXo1VtEiUwS"},
        {ServiceSetting::sugarSyncAPIBaseURL, "SUGARSYNC_API_BASE_URL", "https://api.sugarsync.com"},
        {ServiceSetting::boxAuthorizationBaseURL, "BOX_AUTHORIZATION_BASE_URL", "https://account.box.com"},
        {ServiceSetting::boxUploadBaseURL, "BOX_UPLOAD_BASE_URL", "https://upload.box.com"},
        {ServiceSetting::dropboxContentBaseURL, "DROPBOX_CONTENT_BASE_URL", "https://content.dropboxapi.com"},
        {ServiceSetting::googleTokenBaseURL, "GOOGLE_TOKEN_BASE_URL", "https://oauth2.googleapis.com"},
        {ServiceSetting::microsoftLoginBaseURL, "MICROSOFT_LOGIN_BASE_URL",
         "https://login.microsoftonline.com/common/oauth2/v2.0"},
        {ServiceSetting::microsoftGraphBaseURL, "MICROSOFT_GRAPH_BASE_URL",
         "https://graph.microsoft.com/v1.0"},
        {ServiceSetting::storeLookupBaseURL, "STORE_LOOKUP_BASE_URL", "https://itunes.apple.com"},
        {ServiceSetting::googleClientID, "GOOGLE_CLIENT_ID", ""},
        {ServiceSetting::oneDriveApplicationID, "ONEDRIVE_APPLICATION_ID", ""},
        {ServiceSetting::boxRedirectURI, "BOX_REDIRECT_URI", "myboxapp://callback"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(serviceSettingKey(entry.setting), entry.key);
        EXPECT_EQ(serviceSetting(entry.setting), entry.value) << entry.key;
    }
    const auto written = nlohmann::json::parse(readTextFile(servicesPath()));
    // The count matches the enum, so the file holds exactly one entry per setting and no extras.
    EXPECT_EQ(written.size(), everySetting().size());
    for (ServiceSetting setting : everySetting())
        EXPECT_EQ(written.at(std::string(serviceSettingKey(setting))), serviceSettingDefault(setting));
}

TEST_F(ServiceConfigurationTest, KeysAreDistinctUpperCaseNamesApartFromTheOtherVariables) {
    std::set<std::string> keys;
    // Upper-case words joined by single underscores, with digits allowed after the first letter:
    // "APP_KEY" matches, while "A__B" or a trailing "_" does not.
    const TextPattern form("[A-Z][A-Z0-9]*(_[A-Z0-9]+)*");
    for (ServiceSetting setting : everySetting()) {
        const std::string key(serviceSettingKey(setting));
        EXPECT_TRUE(form.matches(key)) << key;
        EXPECT_TRUE(keys.insert(key).second) << key;
    }
    EXPECT_FALSE(keys.count("HOME")); // QUORVANE_HOME names the data folder
    // RESOURCES is kept out for the same reason as HOME.
    EXPECT_FALSE(keys.count("RESOURCES"));
}

TEST_F(ServiceConfigurationTest, EnvironmentOverridesTheFileAndLeavesItAlone) {
    writeTextFile(servicesPath(),
                  R"({"DROPBOX_API_BASE_URL": "http://127.0.0.1:1", "DROPBOX_APP_KEY": "filekey"})");
    // The variable name is the prefix plus the key, and its value wins over the file's value for
    // the same key.
    ScopedEnvironmentVariable address("QUORVANE_DROPBOX_API_BASE_URL", "http://127.0.0.1:2");
    // Reloading after both changes means the new file and the environment are read together.
    reloadServiceConfiguration();

    EXPECT_EQ(serviceSetting(ServiceSetting::dropboxAPIBaseURL), "http://127.0.0.1:2");
    EXPECT_EQ(serviceSetting(ServiceSetting::dropboxAppKey), "filekey");
    const auto written = nlohmann::json::parse(readTextFile(servicesPath()));
    // The file keeps its own value, so the environment override is not written back.
    EXPECT_EQ(written["DROPBOX_API_BASE_URL"], "http://127.0.0.1:1");
    EXPECT_EQ(written["DROPBOX_WEB_BASE_URL"], "https://www.dropbox.com"); // missing keys are added
}

TEST_F(ServiceConfigurationTest, BoxValuesComeFromTheConfiguration) {
    // Before any file is written, the client ID and secret are absent, while the redirect URI has
    // its default.
    EXPECT_FALSE(boxClientID());
    EXPECT_FALSE(boxClientSecret());
    EXPECT_EQ(boxRedirectURI(), "myboxapp://callback");

    writeTextFile(servicesPath(),
                  R"({"BOX_CLIENT_ID": "box-id", "BOX_REDIRECT_URI": "myboxapp://signed-in"})");
    // Here the secret comes only from the environment; the file sets the ID and the redirect URI.
    ScopedEnvironmentVariable secret("QUORVANE_BOX_CLIENT_SECRET", "box-secret");
    reloadServiceConfiguration();

    EXPECT_EQ(boxClientID(), "box-id");
    EXPECT_EQ(boxClientSecret(), "box-secret");
    EXPECT_EQ(boxRedirectURI(), "myboxapp://signed-in");
}

TEST_F(ServiceConfigurationTest, NoSecretReachesTheConsole) {
    const std::string privateKey(serviceSettingDefault(ServiceSetting::sugarSyncPrivateAccessKey));
    const std::string accessKey(serviceSettingDefault(ServiceSetting::sugarSyncAccessKeyID));
    ConsoleCapture console;
    // Three broken files are tried: a cut-off object, a key holding an array, and an empty file.
    // Each must leave both keys at their defaults.
    for (const std::string& text :
         {R"({"SUGARSYNC_PRIVATE_ACCESS_KEY": ")" + privateKey + R"(", "BOX_CLIENT_SECRET": )",
          R"({"SUGARSYNC_PRIVATE_ACCESS_KEY": [")" + privateKey + R"("]})", std::string()}) {
        writeTextFile(servicesPath(), text);
        reloadServiceConfiguration();
        EXPECT_EQ(serviceSetting(ServiceSetting::sugarSyncPrivateAccessKey), privateKey);
        EXPECT_EQ(serviceSetting(ServiceSetting::sugarSyncAccessKeyID), accessKey);
    }
    // The broken files must print something, so the check below cannot pass just because nothing
    // was printed.
    EXPECT_FALSE(console.lines().empty());
    for (const auto& line : console.lines()) {
        // Neither default may appear in any printed line, not even inside a message that quotes
        // the file's text.
        EXPECT_EQ(line.find(privateKey), std::string::npos) << line;
        EXPECT_EQ(line.find(accessKey), std::string::npos) << line;
    }
}

} // namespace

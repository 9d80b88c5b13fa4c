#include "cloud/drive/GoogleDriveConfiguration.h"

#include "shared/ServiceConfiguration.h"

GIDConfiguration googleSignInConfiguration() {
    GIDConfiguration configuration;
    configuration.clientID = serviceSetting(ServiceSetting::googleClientID);
    configuration.clientSecret = serviceSetting(ServiceSetting::googleClientSecret);
    configuration.redirectURI = serviceSetting(ServiceSetting::googleRedirectURI);
    configuration.accountsBaseURL = serviceSetting(ServiceSetting::googleAccountsBaseURL);
    configuration.tokenBaseURL = serviceSetting(ServiceSetting::googleTokenBaseURL);
    configuration.clientIDSettingName = std::string(serviceSettingKey(ServiceSetting::googleClientID));
    return configuration;
}

std::string googleDriveAPIBaseURL() {
    return serviceSetting(ServiceSetting::googleDriveAPIBaseURL);
}

std::string googleDriveWebBaseURL() {
    return serviceSetting(ServiceSetting::googleDriveWebBaseURL);
}

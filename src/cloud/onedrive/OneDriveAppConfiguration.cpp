#include "cloud/onedrive/OneDriveAppConfiguration.h"

#include "shared/ServiceConfiguration.h"

ODAppConfiguration oneDriveAppConfiguration() {
    ODAppConfiguration configuration;
    configuration.applicationID = serviceSetting(ServiceSetting::oneDriveApplicationID);
    configuration.redirectURI = serviceSetting(ServiceSetting::oneDriveRedirectURI);
    configuration.scopes = {"onedrive.readwrite"};
    configuration.loginBaseURL = serviceSetting(ServiceSetting::microsoftLoginBaseURL);
    configuration.graphBaseURL = serviceSetting(ServiceSetting::microsoftGraphBaseURL);
    return configuration;
}

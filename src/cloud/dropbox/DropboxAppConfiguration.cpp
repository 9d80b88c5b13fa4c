#include "cloud/dropbox/DropboxAppConfiguration.h"

#include "shared/ServiceConfiguration.h"

DBAppConfiguration dropboxAppConfiguration() {
    DBAppConfiguration configuration;
    configuration.appKey = serviceSetting(ServiceSetting::dropboxAppKey);
    configuration.redirectURI = serviceSetting(ServiceSetting::dropboxRedirectURI);
    configuration.webBaseURL = serviceSetting(ServiceSetting::dropboxWebBaseURL);
    configuration.apiBaseURL = serviceSetting(ServiceSetting::dropboxAPIBaseURL);
    configuration.contentBaseURL = serviceSetting(ServiceSetting::dropboxContentBaseURL);
    return configuration;
}

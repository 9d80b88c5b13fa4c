#include "cloud/box/BoxKitConfiguration.h"

#include "shared/BoxClientValues.h"
#include "shared/ServiceConfiguration.h"

BOXKitConfiguration boxKitConfiguration() {
    BOXKitConfiguration configuration;
    configuration.clientID = boxClientID().value_or("");
    configuration.clientSecret = boxClientSecret().value_or("");
    configuration.redirectURI = boxRedirectURI().value_or("");
    configuration.authorizationBaseURL = serviceSetting(ServiceSetting::boxAuthorizationBaseURL);
    configuration.apiBaseURL = serviceSetting(ServiceSetting::boxAPIBaseURL);
    configuration.uploadBaseURL = serviceSetting(ServiceSetting::boxUploadBaseURL);
    return configuration;
}

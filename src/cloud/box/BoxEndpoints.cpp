#include "cloud/box/BoxEndpoints.h"

#include "shared/ServiceConfiguration.h"

#include <algorithm>

std::string boxAuthorizationAddress(const std::string& path) {
    return serviceSetting(ServiceSetting::boxAuthorizationBaseURL) + path;
}

std::string boxAPIAddress(const std::string& path) {
    return serviceSetting(ServiceSetting::boxAPIBaseURL) + path;
}

std::string boxUploadAddress(const std::string& path) {
    return serviceSetting(ServiceSetting::boxUploadBaseURL) + path;
}

bool isBoxItemID(const std::string& id) {
    return !id.empty() && std::all_of(id.begin(), id.end(),
                                      [](char character) { return character >= '0' && character <= '9'; });
}

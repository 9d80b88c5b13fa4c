/*
 * Turns the three Box settings into optionals, so that callers can tell a value that is not set
 * from one that is. An empty configured value becomes none.
 */
#include "shared/BoxClientValues.h"

#include "shared/ServiceConfiguration.h"

namespace {
std::optional<std::string> configuredText(ServiceSetting setting) {
    std::string value = serviceSetting(setting);
    if (value.empty()) return std::nullopt;
    return value;
}
} // namespace

std::optional<std::string> boxClientID() {
    return configuredText(ServiceSetting::boxClientID);
}
std::optional<std::string> boxClientSecret() {
    return configuredText(ServiceSetting::boxClientSecret);
}
std::optional<std::string> boxRedirectURI() {
    return configuredText(ServiceSetting::boxRedirectURI);
}

#include "support/OneDriveTestSupport.h"

#include "platform/kits/onedrive/ODClient.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "shared/ServiceConfiguration.h"

#include <httplib.h>

OneDriveFakeService::OneDriveFakeService() {
    fake_.start();
    for (const auto& [key, value] : fake_.settings())
        variables_.push_back(std::make_unique<ScopedEnvironmentVariable>("QUORVANE_" + key, value));
    reloadServiceConfiguration();
}

OneDriveFakeService::~OneDriveFakeService() {
    variables_.clear();
    reloadServiceConfiguration();
}

ODAppConfiguration OneDriveFakeService::configuration() const {
    ODAppConfiguration configuration;
    configuration.applicationID = fake_.application().id;
    configuration.redirectURI = fake_.application().redirectURI;
    configuration.scopes = {"onedrive.readwrite"};
    configuration.loginBaseURL = fake_.loginBaseURL();
    configuration.graphBaseURL = fake_.graphBaseURL();
    return configuration;
}

std::string OneDriveFakeService::storeEarlierSignIn() {
    const std::string refreshToken = fake_.grantTokens().second;
    (void)Keychain::shared().setString(refreshToken, std::string(ODClient::refreshTokenAccount));
    return refreshToken;
}

std::optional<std::string> followSignInPage(const std::string& address) {
    const auto schemeEnd = address.find("://");
    const auto pathStart = address.find('/', schemeEnd + 3);
    if (schemeEnd == std::string::npos || pathStart == std::string::npos) return std::nullopt;
    httplib::Client browser(address.substr(0, pathStart));
    browser.set_follow_location(false);
    const auto answer = browser.Get(address.substr(pathStart));
    if (!answer || answer->status / 100 != 3 || !answer->has_header("Location")) return std::nullopt;
    return answer->get_header_value("Location");
}

std::optional<std::string> signInAddressIn(const std::vector<std::string>& lines) {
    const std::string prefix(ASWebAuthenticationSession::consoleLinePrefix);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->starts_with(prefix)) return line->substr(prefix.size());
    return std::nullopt;
}

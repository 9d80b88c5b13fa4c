#include "BoxTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "shared/ServiceConfiguration.h"

#include <cstdio>

void BoxServiceTest::SetUp() {
    DataFolderTest::SetUp();
    fake.start();
    for (const auto& [key, value] : fake.settings())
        settings_.push_back(std::make_unique<ScopedEnvironmentVariable>("QUORVANE_" + key, value));
    reloadServiceConfiguration();
}

FakeBoxTokenPair BoxServiceTest::signIn() {
    const auto pair = fake.store().issueTokens();
    Keychain::shared().setString(pair.accessToken, "box_access_token");
    Keychain::shared().setString(pair.refreshToken, "box_refresh_token");
    return pair;
}

bool BoxServiceTest::waitUntil(const std::function<bool()>& predicate, double seconds) {
    return RunLoop::main().runUntil(predicate, seconds);
}

std::string BoxServiceTest::consoleText() const {
    std::string text;
    for (const auto& line : console.lines())
        text += line + "\n";
    return text;
}

std::string BoxServiceTest::preferencesText() const {
    return readTextFile(TestDataFolderEnvironment::home() + "/Preferences.json");
}

std::string browseSignInAddress(const std::string& address) {
    const std::string command = std::string(QUORVANE_SIGN_IN_DRIVER) + " '" + address + "'";
    FILE* driver = ::popen(command.c_str(), "r");
    if (!driver) return "";
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, driver))
        output += buffer;
    ::pclose(driver);
    const std::string prefix = "open ";
    if (output.rfind(prefix, 0) != 0) return "";
    output.erase(0, prefix.size());
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

std::optional<std::string> printedSignInAddress(const ConsoleCapture& console) {
    std::optional<std::string> address;
    const std::string prefix(ASWebAuthenticationSession::consoleLinePrefix);
    for (const auto& line : console.lines())
        if (line.rfind(prefix, 0) == 0) address = line.substr(prefix.size());
    return address;
}

#pragma once

#include "support/ScopedEnvironmentVariable.h"
#include "support/cloud/FakeMicrosoftGraph.h"

#include "platform/kits/onedrive/ODAppConfiguration.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A started fake of Microsoft's sign-in and Graph, with the application's service configuration pointed at
// it through the QUORVANE_<KEY> variables for the object's life. Make it after the data folder is reset.
class OneDriveFakeService {
  public:
    OneDriveFakeService();
    ~OneDriveFakeService();
    OneDriveFakeService(const OneDriveFakeService&) = delete;
    OneDriveFakeService& operator=(const OneDriveFakeService&) = delete;

    FakeMicrosoftGraph& fake() { return fake_; }
    // The kit's configuration for the fake, as the browsers make it.
    ODAppConfiguration configuration() const;
    // Stores a refresh token of the fake in the keychain, as an earlier sign-in leaves it; returns it.
    std::string storeEarlierSignIn();

  private:
    FakeMicrosoftGraph fake_;
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> variables_;
};

// What a browser does with a sign-in address: asks for it and returns where its redirect leads (the
// callback address), without following it; none when the page does not redirect.
std::optional<std::string> followSignInPage(const std::string& address);
// The address of the newest "Sign in at ADDRESS" console line among lines.
std::optional<std::string> signInAddressIn(const std::vector<std::string>& lines);

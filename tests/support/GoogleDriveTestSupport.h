#pragma once

#include "support/ScopedEnvironmentVariable.h"
#include "support/cloud/FakeGoogleDrive.h"

#include "platform/kits/google/GIDConfiguration.h"
#include "platform/kits/google/GIDGoogleUser.h"

#include <memory>
#include <string>
#include <vector>

// A started fake of Google's sign-in and Drive, with the application's service configuration pointed at it
// through the QUORVANE_<KEY> variables for the object's life, and the sign-in kit's shared instance set up
// for it. Make it after the data folder is reset.
class GoogleFakeService {
  public:
    GoogleFakeService();
    ~GoogleFakeService();
    GoogleFakeService(const GoogleFakeService&) = delete;
    GoogleFakeService& operator=(const GoogleFakeService&) = delete;

    FakeGoogleDrive& fake() { return fake_; }
    // The sign-in kit's configuration for the fake.
    GIDConfiguration configuration() const;
    // Stores an account with a refresh token of the fake in the keychain, as an earlier sign-in leaves it;
    // returns the refresh token.
    std::string storeEarlierSignIn();
    // A user holding fresh tokens of the fake (the access token first), as a finished sign-in leaves it.
    std::shared_ptr<GIDGoogleUser> signedInUser();

  private:
    FakeGoogleDrive fake_;
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> variables_;
};

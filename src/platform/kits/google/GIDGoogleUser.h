#pragma once

#include "platform/kits/google/GIDAuthorizer.h"

#include <memory>
#include <string>

// A signed-in Google account, as the sign-in kit knows it.
struct GIDGoogleUser {
    std::string userID;
    std::string email; // the profile's e-mail address; "" when the service named none
    // Puts the account's access token on requests; shared by everything that talks for this account.
    std::shared_ptr<GIDAuthorizer> authorizer;
};

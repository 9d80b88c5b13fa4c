#pragma once

#include <string>

// A signed-in Google account, as the sign-in kit knows it.
struct GIDGoogleUser {
    std::string userID;
    std::string email; // the profile's e-mail address
};

#pragma once

#include <string>

// What the Google sign-in kit needs of the application's registration with Google and where the services
// are. The application fills it from its service configuration. Value type.
struct GIDConfiguration {
    // The OAuth client id of the registration; "" when the build has none (sign-in then fails).
    std::string clientID;
    // The client secret Google gives installed applications; "" sends none.
    std::string clientSecret;
    // The registered redirect address the sign-in returns to.
    std::string redirectURI;
    // Google's accounts address ("https://accounts.google.com"); "/o/oauth2/v2/auth" follows it.
    std::string accountsBaseURL = "https://accounts.google.com";
    // Google's token address ("https://oauth2.googleapis.com"); "/token" follows it.
    std::string tokenBaseURL = "https://oauth2.googleapis.com";
    // The name of the setting that holds the client id, for the message when it is missing.
    std::string clientIDSettingName = "GOOGLE_CLIENT_ID";
};

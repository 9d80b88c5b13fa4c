#pragma once

#include <string>

// What the Box client kit needs of the application's registration with Box and where the service is. The
// application fills it from its service configuration. Value type.
struct BOXKitConfiguration {
    std::string clientID;
    std::string clientSecret;
    // The registered redirect address the sign-in returns to ("myboxapp://callback").
    std::string redirectURI;
    // The account host ("https://account.box.com"); "/api/oauth2/authorize" follows it.
    std::string authorizationBaseURL;
    // The API host ("https://api.box.com"); "/oauth2/..." and "/2.0/..." follow it.
    std::string apiBaseURL;
    // The upload host ("https://upload.box.com"); "/api/2.0/files/content" follows it.
    std::string uploadBaseURL;
};

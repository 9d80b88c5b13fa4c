#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the OneDrive kit needs of the application's registration with Microsoft and where the services
// are. The application fills it from its service configuration. Value type.
struct ODAppConfiguration {
    // The application (client) id of the registration; "" when the build has none.
    std::string applicationID;
    // The registered redirect address the sign-in returns to; "" when the build has none.
    std::string redirectURI;
    // The application's scope names; "onedrive.readwrite" asks for read-write access to the user's files
    // and for a refresh token.
    std::vector<std::string> scopes;
    // The Microsoft identity platform's OAuth 2 address, without trailing "/"
    // ("https://login.microsoftonline.com/common/oauth2/v2.0"); "/authorize" and "/token" follow it.
    std::string loginBaseURL;
    // Microsoft Graph's address, without trailing "/" ("https://graph.microsoft.com/v1.0"). The bearer
    // token goes to addresses below it only.
    std::string graphBaseURL;
    // A simple upload (one PUT of the content) takes at most this many bytes; a longer file goes up through
    // an upload session, in fragments of uploadFragmentBytes (a multiple of 320 KiB, as the service asks).
    std::int64_t simpleUploadLimit = 250'000'000;
    std::int64_t uploadFragmentBytes = 160 * 320 * 1024;
    // What the service does not offer this registration; "NoThumbnails": listings ask for no thumbnails.
    std::vector<std::string> serviceFlags;
};

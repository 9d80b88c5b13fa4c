#pragma once

#include "platform/foundation/URL.h"
#include "platform/kits/DBOAuthResult.h"
#include "platform/kits/DBUserClient.h"

#include <functional>
#include <memory>
#include <string>

// The Dropbox kit's entry point (API version 2). The application sets it up once with its application
// key; an authorization in the browser comes back to the application's open-URL entry as an address of
// the kit's redirect scheme, "db-" followed by the application key, which the entry hands to
// handleRedirectURL; the signed-in user's client is authorizedClient.
//
// The sign-in (the authorization in the browser and the exchange of its code for a token) comes with the
// Dropbox browser: it stores the access token in the keychain store under keychainAccount. Until then no
// authorization is ever waiting, so a redirect of the kit's scheme ends as a cancellation or an error.
//
// Protocol: main thread only. setupWithAppKey once, before the other calls; before it the kit has no
// redirect scheme and no client.
class DBClientsManager {
  public:
    static constexpr const char* keychainAccount = "DropboxAccessToken";

    // Keeps the key and makes the client of the user whose access token is stored, when there is one.
    static void setupWithAppKey(const std::string& appKey);
    // "db-" + the application key; "" before set-up.
    static std::string redirectScheme();

    // False for an address that is not the kit's (another scheme, or no set-up yet): the completion is
    // not called. True for the kit's redirect: the completion then hears, on the main queue, how the
    // authorization ended (the person's refusal, "error=access_denied", is a cancellation).
    static bool handleRedirectURL(const URL& url, std::function<void(const DBOAuthResult&)> completion);

    // The signed-in user's client; none when no one is signed in.
    static std::shared_ptr<DBUserClient> authorizedClient();
};

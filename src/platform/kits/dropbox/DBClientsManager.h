#pragma once

#include "platform/foundation/URL.h"
#include "platform/kits/dropbox/DBAppConfiguration.h"
#include "platform/kits/dropbox/DBOAuthResult.h"
#include "platform/kits/dropbox/DBUserClient.h"

#include <functional>
#include <memory>
#include <string>

// The Dropbox kit's entry point (API version 2). The application sets it up once with its key and the
// service's addresses. authorizeFromController opens the authorization page (OAuth 2 code grant with PKCE,
// a fresh state, offline access so a refresh token comes too) through the open-URL handler it is given; the
// page sends the person back to the kit's redirect address, which the application's open-URL entry hands
// to handleRedirectURL. That claims only its own address, checks the state, exchanges the code and stores
// both tokens in the keychain store; the signed-in user's client is then authorizedClient. There is no team
// client.
//
// Protocol: main thread only. setupWithAppKey once, before the other calls; before it the kit has no
// redirect address and no client. One authorization waits at a time; a new one replaces it.
class DBClientsManager {
  public:
    using OpenURLHandler = std::function<void(const URL& url)>;

    // Keeps the configuration and makes the client of the user whose tokens are stored, when there are.
    static void setupWithAppKey(const DBAppConfiguration& configuration);
    static const DBAppConfiguration& configuration();
    // The scheme of the redirect address ("db-" + the key by default); "" before set-up.
    static std::string redirectScheme();

    // Opens "<web>/oauth2/authorize?..." through openURL. Nothing opens when no state can be made.
    static void authorizeFromController(const OpenURLHandler& openURL);

    // False for an address that is not the kit's redirect address (another scheme, host or path, or no
    // set-up yet): the completion is not called. True for the kit's redirect: the completion then hears,
    // on the main queue, how the authorization ended. The person's refusal ("error=access_denied") is a
    // cancellation; a redirect whose state is not the waiting authorization's is an error and stores
    // nothing.
    static bool handleRedirectURL(const URL& url, std::function<void(const DBOAuthResult&)> completion);

    // The signed-in user's client; none when no one is signed in (also after the service refused the
    // client's refresh token).
    static std::shared_ptr<DBUserClient> authorizedClient();

    // Revokes the access token with the service, forgets both tokens and drops the client.
    static void unlinkAndResetClients();
};

#pragma once

#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"

#include <functional>
#include <optional>
#include <string>

// Deferred app links: the link a person followed before the application was installed, handed to it at
// a start. Here the pending link is the first line of DeferredAppLink.txt in the data folder
// (ApplicationHome), put there by whatever installed the application or by a person; a fetch takes the
// file away, so a link is handed over once.
//
// Only a link whose scheme is https or one of the application's own (the bundle's "CFBundleURLTypes",
// each with its "CFBundleURLSchemes") is handed on, since the application opens what it gets; any other
// is dropped with one console line naming its scheme (never the rest of the link), and the handler gets
// an error.
class AppLinkUtility {
  public:
    // handler(link, none) with an acceptable link; (none, none) when no link is pending; (none, error)
    // when the pending link was refused or could not be read. Called once, on the main queue; the
    // pending file is read on the caller's thread.
    static void
    fetchDeferredAppLink(std::function<void(std::optional<URL> link, std::optional<Error> error)> handler);

    // <data folder>/DeferredAppLink.txt
    static std::string deferredAppLinkPath();
};

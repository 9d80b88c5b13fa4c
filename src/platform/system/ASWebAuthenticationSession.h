#pragma once

#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"
#include "platform/system/ASWebAuthenticationPresentationContextProviding.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The codes of the errors a sign-in sheet ends with.
enum class ASWebAuthenticationSessionErrorCode {
    canceledLogin = 1,
    // No provider, or it gave no window.
    presentationContextNotProvided = 2,
    // The sheet cannot be shown: another sheet is up, or the address is not an http(s) address fit to print.
    presentationContextInvalid = 3,
};

// The sign-in sheet. There is no browser inside the terminal: starting prints the sign-in address as one
// line, "Sign in at ADDRESS" (a SystemNotice); the person (or an end-to-end script) opens it in a browser,
// and the browser's return to the application, an address of the callback scheme, comes back through the
// application's open-URL entry (the device command `open URL`).
//
// The hook of the open-URL entry: whoever receives an opened URL from outside (the `open` command) first
// calls ASWebAuthenticationSession::handleOpenedURL(url); when it returns true a waiting sheet has claimed
// the URL and the application delegate does not see it; otherwise the URL goes on to
// UIApplication::deliverOpenURL as usual. The sheet's Cancel button is ASWebAuthenticationSession::
// cancelWaitingSession() (the device command `cancel-sign-in`).
//
// Protocol (main thread only): make the session with std::make_shared; set presentationContextProvider;
// start(). One sheet waits at a time. The completion handler runs exactly once for a started sheet, on the
// main thread: with the callback URL (when an opened URL of the callback scheme, compared without regard to
// case, arrives) or with an error (canceledLogin when cancelled). While it waits, the sheet keeps itself
// alive; afterwards nothing holds it.
class ASWebAuthenticationSession : public std::enable_shared_from_this<ASWebAuthenticationSession> {
  public:
    using CompletionHandler =
        std::function<void(const std::optional<URL>& callbackURL, const std::optional<Error>& error)>;

    static constexpr std::string_view consoleLinePrefix = "Sign in at ";

    ASWebAuthenticationSession(URL url, std::string callbackURLScheme, CompletionHandler completionHandler);

    std::weak_ptr<ASWebAuthenticationPresentationContextProviding> presentationContextProvider;
    // Kept for callers that set it; the browser is the person's own, so it changes nothing here.
    bool prefersEphemeralWebBrowserSession() const { return prefersEphemeralWebBrowserSession_; }
    void setPrefersEphemeralWebBrowserSession(bool prefers) { prefersEphemeralWebBrowserSession_ = prefers; }

    // Shows the sheet: prints the address and waits for the callback. False when the sheet cannot be shown
    // (the completion handler then hears why, on the main queue; see ASWebAuthenticationSessionErrorCode),
    // or when it was started before (nothing more happens).
    bool start();
    // Ends a waiting sheet with canceledLogin; does nothing otherwise.
    void cancel();

    // The open-URL hook: a waiting sheet whose callback scheme is the URL's takes it and completes with it.
    static bool handleOpenedURL(const URL& url);
    // The Cancel button of the waiting sheet; false when none waits.
    static bool cancelWaitingSession();

  private:
    void complete(const std::optional<URL>& callbackURL, const std::optional<Error>& error);
    bool refuse(ASWebAuthenticationSessionErrorCode code, const std::string& reason);

    const URL url_;
    const std::string callbackURLScheme_;
    CompletionHandler completionHandler_;
    bool started_ = false;
    bool prefersEphemeralWebBrowserSession_ = false;
};

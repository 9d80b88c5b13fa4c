/*
 * Reports a sign-in the keychain did not keep with a console line for the logs, then an alert over
 * the top-most screen naming the service. A saved sign-in returns before either.
 */
#include "shared/SignInNotSavedAlert.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "shared/ViewControllerExtensions.h"

void alertIfSignInNotSaved(const std::string& service, bool saved) {
    ASSERT_MAIN_THREAD();
    if (saved) return;
    consoleLog("The " + service + " sign-in could not be saved in the keychain");
    showTopMostAlert("Sign-in Not Saved", "Your " + service +
                                              " sign-in could not be saved in the keychain, so you will be "
                                              "asked to sign in again.");
}

#pragma once

#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"
#include "platform/kits/google/GIDConfiguration.h"
#include "platform/kits/google/GIDGoogleUser.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIViewController;

// Why a sign-in ended without a user.
enum class GIDSignInErrorCode {
    notConfigured = 1, // no client id or redirect address in the service configuration
    canceled = 2,      // the sheet was cancelled, or the user did not grant access
    failed = 3,        // anything else: a refused or unreadable answer, no answer
};

// What an interactive sign-in gives.
struct GIDSignInResult {
    std::shared_ptr<GIDGoogleUser> user;
    // False when the keychain store could not keep the account: it lives for this session only.
    bool signInSaved = true;
};

// The Google sign-in kit's shared instance: OAuth 2 with the authorization-code grant, PKCE (S256) and
// state through the sign-in sheet, asking "openid", "email" and the scopes the caller adds. The account
// (user id, e-mail, refresh token) is kept in the keychain store under keychainAccount, as a JSON object
// with the strings "userID", "email" and "refreshToken"; the access token lives only in memory, in the
// user's authorizer. Restoring reads that record back and sends nothing: the authorizer renews the
// access token before the first request. The user's id and e-mail come from the identity token of the
// token answer, which must name this client as its audience.
//
// Protocol: main thread only; completions run on the main queue. One interactive sign-in at a time.
class GIDSignIn {
  public:
    static constexpr const char* keychainAccount = "GoogleSignIn";
    static constexpr const char* errorDomain = "com.google.GIDSignIn";
    using RestoreCompletion =
        std::function<void(std::shared_ptr<GIDGoogleUser> user, std::optional<Error> error)>;
    using SignInCompletion =
        std::function<void(std::optional<GIDSignInResult> result, std::optional<Error> error)>;

    static GIDSignIn& sharedInstance();

    // The registration and addresses the next sign-in and restore use.
    GIDConfiguration configuration;

    // Whether a sign-in is stored.
    bool hasPreviousSignIn() const;
    // The stored account becomes currentUser and the completion hears it; without one (or with a record
    // that does not read as an account) currentUser is none and the completion hears an error.
    void restorePreviousSignInWithCompletion(RestoreCompletion completion);
    // Opens the sign-in sheet. An error's code is a GIDSignInErrorCode; its description says what
    // happened (a missing client id names its setting).
    void signInWithPresentingViewController(const std::shared_ptr<UIViewController>& presenting,
                                            const std::optional<std::string>& hint,
                                            const std::vector<std::string>& additionalScopes,
                                            SignInCompletion completion);
    // Forgets the current user, ends its authorizer and removes the stored account.
    void signOut();
    // None until a sign-in was restored or made, and again once its authorizer has ended (a refresh token
    // the service refused), so a screen that asks signs in anew.
    std::shared_ptr<GIDGoogleUser> currentUser() const {
        if (currentUser_ && currentUser_->authorizer && !currentUser_->authorizer->isValid()) return nullptr;
        return currentUser_;
    }

    // The scopes asked for: "openid", "email", then the additional ones in order.
    static std::vector<std::string> requestedScopes(const std::vector<std::string>& additionalScopes);

  private:
    GIDSignIn() = default;
    void finishSheet(const std::optional<URL>& callbackURL, const std::optional<Error>& error,
                     const std::string& sentState, const std::string& verifier,
                     const SignInCompletion& completion);
    void exchangeCode(const std::string& code, const std::string& verifier, SignInCompletion completion);

    std::shared_ptr<GIDGoogleUser> currentUser_;
    std::shared_ptr<class GIDSheetAnchor> anchor_;
};

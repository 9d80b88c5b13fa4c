#pragma once

#include "platform/foundation/Result.h"
#include "platform/kits/GIDGoogleUser.h"

#include <functional>
#include <memory>
#include <optional>

// The Google sign-in kit's shared instance. The interactive sign-in comes with the Google Drive browser: it
// keeps the signed-in account in the keychain store under keychainAccount, as a JSON object with the
// strings "userID", "email" and "refreshToken". Restoring reads that record back; nothing is sent, and
// the tokens stay in the keychain store.
//
// Protocol: main thread only; completions run on the main queue.
class GIDSignIn {
  public:
    static constexpr const char* keychainAccount = "GoogleSignIn";
    using RestoreCompletion =
        std::function<void(std::shared_ptr<GIDGoogleUser> user, std::optional<Error> error)>;

    static GIDSignIn& sharedInstance();

    // Whether a sign-in is stored.
    bool hasPreviousSignIn() const;
    // The stored account becomes currentUser and the completion hears it; without one (or with a record
    // that does not read as an account) currentUser is none and the completion hears an error.
    void restorePreviousSignInWithCompletion(RestoreCompletion completion);
    // None until a sign-in was restored.
    std::shared_ptr<GIDGoogleUser> currentUser() const { return currentUser_; }

  private:
    GIDSignIn() = default;
    std::shared_ptr<GIDGoogleUser> currentUser_;
};

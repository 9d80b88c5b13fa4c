#include "platform/kits/GIDSignIn.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"

#include <nlohmann/json.hpp>

namespace {
Result<std::shared_ptr<GIDGoogleUser>> storedUser() {
    const auto record = Keychain::shared().stringForAccount(GIDSignIn::keychainAccount);
    if (!record) return Error{"No Google account is signed in"};
    const auto fields = nlohmann::json::parse(*record, nullptr, false);
    const auto text = [&fields](const char* name) -> std::optional<std::string> {
        if (!fields.is_object() || !fields.contains(name) || !fields[name].is_string()) return std::nullopt;
        return fields[name].get<std::string>();
    };
    const auto userID = text("userID");
    const auto email = text("email");
    const auto refreshToken = text("refreshToken");
    if (!userID || !email || !refreshToken || refreshToken->empty())
        return Error{"The stored Google sign-in cannot be read"};
    return std::make_shared<GIDGoogleUser>(GIDGoogleUser{*userID, *email});
}
} // namespace

GIDSignIn& GIDSignIn::sharedInstance() {
    static GIDSignIn signIn;
    return signIn;
}

bool GIDSignIn::hasPreviousSignIn() const {
    ASSERT_MAIN_THREAD();
    return Keychain::shared().stringForAccount(keychainAccount).has_value();
}

void GIDSignIn::restorePreviousSignInWithCompletion(RestoreCompletion completion) {
    ASSERT_MAIN_THREAD();
    auto user = storedUser();
    currentUser_ = user ? *user : nullptr;
    std::optional<Error> error;
    if (!user) error = user.error();
    DispatchQueue::main().async([completion = std::move(completion), user = currentUser_, error] {
        if (completion) completion(user, error);
    });
}

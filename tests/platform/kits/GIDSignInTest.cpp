#include "platform/kits/GIDSignIn.h"

#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "support/DataFolderTest.h"

#include <gtest/gtest.h>

namespace {

using GIDSignInTest = DataFolderTest;

struct Restored {
    bool called = false;
    std::shared_ptr<GIDGoogleUser> user;
    std::optional<Error> error;
};

Restored restore() {
    Restored restored;
    GIDSignIn::sharedInstance().restorePreviousSignInWithCompletion(
        [&restored](std::shared_ptr<GIDGoogleUser> user, std::optional<Error> error) {
            restored = {true, std::move(user), std::move(error)};
        });
    RunLoop::main().runPending();
    return restored;
}

TEST_F(GIDSignInTest, RestoresTheStoredAccountAndNothingElse) {
    struct Case {
        std::optional<std::string> record;
        bool restores;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {R"({"userID":"118","email":"ada@example.com","refreshToken":"1//r"})", true},
        {R"({"userID":"118","email":"ada@example.com"})", false},                     // no token
        {R"({"userID":118,"email":"ada@example.com","refreshToken":"1//r"})", false}, // not a string
        {"not json", false},
    };
    for (const auto& item : cases) {
        ASSERT_TRUE(item.record ? Keychain::shared().setString(*item.record, GIDSignIn::keychainAccount)
                                : Keychain::shared().removeAccount(GIDSignIn::keychainAccount));
        EXPECT_EQ(GIDSignIn::sharedInstance().hasPreviousSignIn(), item.record.has_value());

        const auto restored = restore();
        const std::string shown = item.record.value_or("(none)");
        EXPECT_TRUE(restored.called) << shown;
        EXPECT_EQ(restored.user != nullptr, item.restores) << shown;
        EXPECT_EQ(restored.error.has_value(), !item.restores) << shown;
        EXPECT_EQ(GIDSignIn::sharedInstance().currentUser() != nullptr, item.restores) << shown;
        if (restored.user) {
            EXPECT_EQ(restored.user->userID, "118");
            EXPECT_EQ(restored.user->email, "ada@example.com");
        }
    }
}

} // namespace

#include "platform/system/ASWebAuthenticationSession.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIWindow.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace {

class WindowProvider : public ASWebAuthenticationPresentationContextProviding {
  public:
    std::shared_ptr<UIWindow>
    presentationAnchorForWebAuthenticationSession(ASWebAuthenticationSession&) override {
        return window;
    }
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRect{});
};

struct SheetEnd {
    std::optional<URL> callbackURL;
    std::optional<Error> error;
    int calls = 0;
};

class ASWebAuthenticationSessionTest : public testing::Test {
  protected:
    void TearDown() override {
        // A sheet a test left waiting must not meet the next test.
        ASWebAuthenticationSession::cancelWaitingSession();
        RunLoop::main().runPending();
    }

    std::shared_ptr<ASWebAuthenticationSession>
    makeSheet(SheetEnd& end,
              const std::string& address = "https://account.example/authorize?client_id=a&state=s") {
        auto sheet = std::make_shared<ASWebAuthenticationSession>(
            URL::URLWithString(address), "myboxapp", [&end](const auto& callbackURL, const auto& error) {
                EXPECT_TRUE(RunLoop::main().isMainThread());
                end.callbackURL = callbackURL;
                end.error = error;
                ++end.calls;
            });
        sheet->presentationContextProvider = provider;
        return sheet;
    }

    std::shared_ptr<WindowProvider> provider = std::make_shared<WindowProvider>();
};

TEST_F(ASWebAuthenticationSessionTest, StartingPrintsTheAddressAndTheCallbackSchemeClaimsTheOpenedURL) {
    ConsoleCapture console;
    SheetEnd end;
    std::weak_ptr<ASWebAuthenticationSession> watched;
    {
        auto sheet = makeSheet(end);
        watched = sheet;
        ASSERT_TRUE(sheet->start());
    }
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"Sign in at https://account.example/authorize?client_id=a&state=s"});
    EXPECT_FALSE(watched.expired()) << "a waiting sheet keeps itself";

    EXPECT_FALSE(
        ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString("otherapp://callback?code=1")));
    EXPECT_EQ(end.calls, 0);
    EXPECT_TRUE(ASWebAuthenticationSession::handleOpenedURL(
        URL::URLWithString("MyBoxApp://callback?code=1&state=s")));
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(end.callbackURL->absoluteString(), "MyBoxApp://callback?code=1&state=s");
    EXPECT_FALSE(end.error);
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(
        ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString("myboxapp://callback?code=2")))
        << "once answered, the sheet takes nothing more";
    EXPECT_EQ(end.calls, 1);
}

TEST_F(ASWebAuthenticationSessionTest, CancellingEndsTheSheetWithTheCancellationError) {
    SheetEnd end;
    ASSERT_TRUE(makeSheet(end)->start());
    EXPECT_TRUE(ASWebAuthenticationSession::cancelWaitingSession());
    ASSERT_EQ(end.calls, 1);
    EXPECT_FALSE(end.callbackURL);
    ASSERT_TRUE(end.error);
    EXPECT_EQ(end.error->code, static_cast<int>(ASWebAuthenticationSessionErrorCode::canceledLogin));
    EXPECT_FALSE(end.error->localizedDescription.empty());
    EXPECT_FALSE(ASWebAuthenticationSession::cancelWaitingSession());
    EXPECT_FALSE(
        ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString("myboxapp://callback?code=1")));
}

TEST_F(ASWebAuthenticationSessionTest, ASheetThatCannotBeShownSaysWhyAfterStartReturns) {
    struct Case {
        std::string name;
        std::string address;
        bool withProvider;
        bool anotherWaiting;
        ASWebAuthenticationSessionErrorCode code;
    };
    const Case cases[] = {
        {"no provider", "https://a.example/", false, false,
         ASWebAuthenticationSessionErrorCode::presentationContextNotProvided},
        {"another sheet waits", "https://a.example/", true, true,
         ASWebAuthenticationSessionErrorCode::presentationContextInvalid},
        {"not a web address", "myboxapp://x", true, false,
         ASWebAuthenticationSessionErrorCode::presentationContextInvalid},
        {"a line break in the address", "https://a.example/?x=1\nSign in at https://evil.example/", true,
         false, ASWebAuthenticationSessionErrorCode::presentationContextInvalid},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ConsoleCapture console;
        SheetEnd other;
        if (testCase.anotherWaiting) {
            ASSERT_TRUE(makeSheet(other)->start());
        }
        SheetEnd end;
        auto sheet = makeSheet(end, testCase.address);
        if (!testCase.withProvider) sheet->presentationContextProvider.reset();
        EXPECT_FALSE(sheet->start());
        EXPECT_EQ(end.calls, 0);
        RunLoop::main().runPending();
        ASSERT_EQ(end.calls, 1);
        EXPECT_EQ(end.error->code, static_cast<int>(testCase.code));
        EXPECT_EQ(console.lines().size(), testCase.anotherWaiting ? 1u : 0u);
        EXPECT_FALSE(sheet->start()) << "a sheet starts once";
        ASWebAuthenticationSession::cancelWaitingSession();
    }
}

} // namespace

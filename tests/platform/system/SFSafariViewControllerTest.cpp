#include "platform/system/SFSafariViewController.h"

#include "platform/uikit/ApplicationOpener.h"
#include "support/ScreenDriver.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct AddressCase {
    const char* address;
    bool shown;
};

TEST(SFSafariViewControllerTest, ShowsWebPagesOnlyAndPlainHttpOnlyFromThisMachine) {
    for (const auto& [address, shown] : {
             AddressCase{"https://app.box.example/embed/s/abc?x=1", true},
             AddressCase{"HTTPS://app.box.example/", true},
             AddressCase{"http://127.0.0.1:8080/embed", true},
             AddressCase{"http://localhost/embed", true},
             AddressCase{"http://app.box.example/embed", false},
             AddressCase{"javascript:alert(1)", false},
             AddressCase{"file:///etc/passwd", false},
             AddressCase{"ftp://files.example/a.pdf", false},
             AddressCase{"myboxapp://callback?code=1", false},
             AddressCase{"https://", false},
             AddressCase{"https://app.box.example/a b", false},
             AddressCase{"https://app.box.example/\x1b]0;title\x07", false},
         }) {
        SCOPED_TRACE(address);
        EXPECT_EQ(SFSafariViewController::canShowURL(URL::URLWithString(address)), shown);
        EXPECT_EQ(SFSafariViewController::initWithURL(URL::URLWithString(address)) != nullptr, shown);
    }
    EXPECT_FALSE(SFSafariViewController::initWithURL(URL::fileURLWithPath("/tmp/a.pdf")));
}

TEST(SFSafariViewControllerTest, PresentedItShowsTheAddressOpensItOnceAndDoneClosesIt) {
    std::vector<std::string> opened;
    ApplicationOpener::setPrinter([&opened](const std::string& line) { opened.push_back(line); });
    ScreenDriver driver;
    auto home = std::make_shared<UIViewController>();
    driver.show(home);
    const std::string address = "https://app.box.example/embed/s/abc?x=1";
    auto browser = SFSafariViewController::initWithURL(URL::URLWithString(address));
    ASSERT_TRUE(browser);
    home->presentViewController(browser, true);
    driver.settle();

    const std::string screen = driver.screenText();
    EXPECT_NE(screen.find("== app.box.example =="), std::string::npos) << screen;
    EXPECT_NE(screen.find("label \"" + address + "\" (safari.address)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("button [Done]"), std::string::npos) << screen;
    EXPECT_EQ(opened, std::vector<std::string>{"open " + address});

    ASSERT_TRUE(driver.tap("Done"));
    EXPECT_FALSE(home->presentedViewController());
    EXPECT_EQ(opened.size(), 1u) << "the address is opened once";
    ApplicationOpener::setPrinter({});
}

} // namespace

/*
 * Sets up the shared fixture for the WebDAV screen tests. It registers the cell and screen nibs,
 * shows a bare presenter, and lets tests present a screen, point localhost at a test server and
 * store an account. until polls the main run loop up to a deadline. The alert, row and browser
 * helpers read what is on screen from the visible alerts and the top navigation screen. TearDown
 * settles the driver before dropping the presenter and undoes the localhost redirect.
 */
#include "WebDavScreenTest.h"

#include "cloud/webdav/WebDavAccount.h"
#include "cloud/webdav/WebDavNibs.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "shared/CloudFile.h"
#include "shared/CloudFolder.h"
#include "shared/SharedCellNibs.h"

#include <chrono>

void WebDavScreenTest::SetUp() {
    DataFolderTest::SetUp();
    registerSharedCellNibs();
    registerWebDavNibs();
    // Every screen is presented on this bare controller, so navigation() finds it as the presented
    // controller.
    presenter = std::make_shared<UIViewController>();
    driver.show(presenter);
}

void WebDavScreenTest::TearDown() {
    // Settles first so pending UI work finishes while the screens still exist.
    driver.settle();
    presenter.reset();
    // Dropping the scoped variable puts back the environment as it was before the test.
    connectTo.reset();
    DataFolderTest::TearDown();
}

void WebDavScreenTest::reachOnLocalhost(int port) {
    const std::string target = "127.0.0.1:" + std::to_string(port);
    // The earlier setting goes first, so that it does not put back what was there before it.
    connectTo.reset();
    // Ports 80 and 443 of localhost both go to the test server, so http and https addresses on
    // localhost reach it.
    connectTo = std::make_unique<ScopedEnvironmentVariable>(
        "QUORVANE_WEBDAV_CONNECT_TO", "localhost:80:" + target + ",localhost:443:" + target);
}

void WebDavScreenTest::storeAccount(const std::string& login, const std::string& user,
                                    const std::string& password) {
    WebDavAccount{user, password, login, "test server"}.store();
}

void WebDavScreenTest::present(const std::shared_ptr<UIViewController>& screen) {
    // Wrapped in a navigation controller so that folders can be pushed and topBrowser can find
    // them.
    presenter->presentViewController(UINavigationController::initWithRootViewController(screen), true);
    driver.settle();
}

std::shared_ptr<UINavigationController> WebDavScreenTest::navigation() const {
    // Null when nothing is presented or the presented controller is not a navigation controller.
    return std::dynamic_pointer_cast<UINavigationController>(presenter->presentedViewController());
}

std::shared_ptr<WebDavListController> WebDavScreenTest::topBrowser() const {
    auto stack = navigation();
    return stack ? std::dynamic_pointer_cast<WebDavListController>(stack->topViewController()) : nullptr;
}

std::shared_ptr<WebDavListController> WebDavScreenTest::showBrowser(std::vector<std::string> uploads) {
    auto browser = std::make_shared<WebDavListController>();
    browser->downloadPath = documents();
    browser->arrUpload = std::move(uploads);
    present(browser);
    // Waits until at least one folder or file is listed; an empty listing never meets this and
    // fails after 20 s.
    EXPECT_TRUE(until([&] { return !browser->arrFolder.empty() || !browser->arrFiles.empty(); }));
    return browser;
}

testing::AssertionResult WebDavScreenTest::until(const std::function<bool()>& predicate) {
    // Runs the main run loop in 0.05 s slices until the deadline, and settles after success so the
    // driver sees the result.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (RunLoop::main().runUntil(predicate, 0.05)) {
            driver.settle();
            return testing::AssertionSuccess();
        }
    }
    return testing::AssertionFailure() << "not within 20 s";
}

std::string WebDavScreenTest::alertViewTitle() const {
    const auto& shown = UIApplication::sharedApplication().visibleAlertViews();
    // The last visible alert is the topmost; "" means none, which tests use to ask whether any
    // alert is up.
    return shown.empty() ? "" : shown.back()->title;
}

std::string WebDavScreenTest::alertViewMessage() const {
    const auto& shown = UIApplication::sharedApplication().visibleAlertViews();
    return shown.empty() ? "" : shown.back()->message;
}

testing::AssertionResult WebDavScreenTest::untilAlertView(const std::string& title) {
    auto result = until([&] { return alertViewTitle() == title; });
    // On a timeout the message adds the title actually shown, "" when no alert is up.
    if (!result) result << " (alert: \"" << alertViewTitle() << "\")";
    return result;
}

std::vector<std::string> WebDavScreenTest::rowTitles(int section) {
    std::vector<std::string> titles;
    auto browser = topBrowser();
    // Empty when no browser is on top or its table is not loaded.
    if (!browser || !browser->tableView) return titles;
    const int rows = browser->numberOfRowsInSection(*browser->tableView, section);
    for (int row = 0; row < rows; ++row) {
        auto cell = driver.readRow(*browser->tableView, IndexPath::indexPathForRow(row, section));
        // A cell of neither type is skipped, so the list can be shorter than the row count.
        if (auto file = std::dynamic_pointer_cast<CloudFile>(cell)) titles.push_back(file->title->text);
        if (auto folder = std::dynamic_pointer_cast<CloudFolder>(cell)) titles.push_back(folder->title->text);
    }
    return titles;
}

std::string WebDavScreenTest::rowSubtitle(int section, int row) {
    auto browser = topBrowser();
    auto cell = driver.readRow(*browser->tableView, IndexPath::indexPathForRow(row, section));
    if (auto file = std::dynamic_pointer_cast<CloudFile>(cell)) return file->subtitle->text;
    if (auto folder = std::dynamic_pointer_cast<CloudFolder>(cell)) return folder->subtitle->text;
    return "";
}

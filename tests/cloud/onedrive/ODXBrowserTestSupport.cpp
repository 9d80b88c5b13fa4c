/*
 * Builds the ODXBrowserTest fixture around a fake OneDrive service. SetUp registers the nibs and
 * scene the browser needs and installs the application delegate and the fake service; TearDown
 * drains background work and then releases them in reverse order. The root browser is shown in a
 * navigation controller whose top view controller all helpers read. Rows and alerts are read as
 * the screen shows them. Every wait goes through until, so the manual clock moves while the main
 * queue runs.
 */
#include "ODXBrowserTestSupport.h"

#include "app/AppDelegate.h"
#include "cloud/onedrive/ODXItemCollectionNib.h"
#include "library/HomeScene.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "shared/AppServices.h"
#include "shared/CloudFile.h"
#include "shared/SharedCellNibs.h"
#include "support/ManualClockWait.h"

#include <chrono>

void ODXBrowserTest::SetUp() {
    DataFolderTest::SetUp();
    registerSharedCellNibs();
    registerODXItemCollectionNib();
    registerHomeScene();
    // The rows' date text and the iCloud copy come from the application's delegate.
    setAppServices(std::make_shared<AppDelegate>());
    service = std::make_unique<OneDriveFakeService>();
}

void ODXBrowserTest::TearDown() {
    // Kit work still running (a token saved after a renewal) must end before the data folder goes.
    (void)DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(5));
    driver.settle();
    // The navigation stack and the fake service are dropped before app services are reset and the
    // data folder is removed.
    navigation.reset();
    service.reset();
    resetAppServices();
    DataFolderTest::TearDown();
}

std::shared_ptr<ODXItemCollectionViewController>
ODXBrowserTest::showRoot(std::shared_ptr<UploadList> uploads) {
    auto browser = std::make_shared<ODXItemCollectionViewController>();
    browser->currentPath = documents();
    browser->arrUpload = std::move(uploads);
    driver.show(browser, ScreenDriver::Wrapping::navigationController);
    // Kept so that topBrowser can find whatever is pushed later.
    navigation = browser->navigationController();
    return browser;
}

std::shared_ptr<ODXItemCollectionViewController> ODXBrowserTest::openFolder(const std::string& name) {
    const auto titles = rowTitles();
    // The first row whose title matches is tapped. The helper then waits until the pushed
    // browser's title equals the name; if no row matches, it records a failure and returns null.
    for (std::size_t row = 0; row < titles.size(); ++row) {
        if (titles[row] != name) continue;
        EXPECT_TRUE(driver.tapRow(0, static_cast<int>(row)));
        EXPECT_TRUE(until([&] { return topBrowser() && topBrowser()->title() == name; }));
        return topBrowser();
    }
    ADD_FAILURE() << "no row " << name;
    return nullptr;
}

std::shared_ptr<ODXItemCollectionViewController> ODXBrowserTest::topBrowser() {
    // Null when nothing is shown yet or the top screen is not a OneDrive browser.
    return navigation
               ? std::dynamic_pointer_cast<ODXItemCollectionViewController>(navigation->topViewController())
               : nullptr;
}

testing::AssertionResult ODXBrowserTest::until(const std::function<bool()>& predicate) {
    return runUntilWithManualClock(time, predicate);
}

testing::AssertionResult ODXBrowserTest::untilRows(std::size_t count) {
    auto result = until([&] { return rowTitles().size() == count; });
    // On failure the message gains the last count, e.g. " (rows: 2)" when 3 were awaited.
    if (!result) result << " (rows: " << rowTitles().size() << ")";
    return result;
}

testing::AssertionResult ODXBrowserTest::untilAlert(const std::string& title) {
    auto result = until([&] { return alertTitle() == title; });
    if (!result) result << " (alert: \"" << alertTitle() << "\")";
    return result;
}

std::vector<std::string> ODXBrowserTest::rowTitles() {
    std::vector<std::string> titles;
    auto browser = topBrowser();
    // With no browser or no loaded view the list is empty, so untilRows(0) also holds before
    // anything is shown.
    if (!browser || !browser->isViewLoaded()) return titles;
    auto& table = *browser->tableView;
    for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
        auto cell =
            std::dynamic_pointer_cast<CloudFile>(browser->cellForRowAtIndexPath(table, IndexPath{row, 0}));
        // A cell that is not a CloudFile gives an empty title, so the list still has one entry per
        // table row.
        titles.push_back(cell ? cell->title->text : "");
    }
    return titles;
}

std::string ODXBrowserTest::rowSubtitle(int row) {
    // Needs a browser on top; the row must exist in section 0.
    auto browser = topBrowser();
    auto cell = std::dynamic_pointer_cast<CloudFile>(
        browser->cellForRowAtIndexPath(*browser->tableView, IndexPath{row, 0}));
    return cell ? cell->subtitle->text : "";
}

std::string ODXBrowserTest::alertTitle() {
    auto alert = driver.alert();
    return alert && alert->alertTitle ? *alert->alertTitle : "";
}

std::string ODXBrowserTest::alertMessage() {
    auto alert = driver.alert();
    return alert && alert->message ? *alert->message : "";
}

void ODXBrowserTest::typeIntoPrompt(const std::string& text) {
    auto alert = driver.alert();
    // On failure the assertion leaves the helper; only the first text field receives the text.
    ASSERT_TRUE(alert && !alert->textFields().empty());
    alert->textFields().front()->text = text;
}

#include "DropBoxBrowserTestSupport.h"

#include "app/AppDelegate.h"
#include "cloud/dropbox/DropBoxFilesNib.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UIAction.h"
#include "platform/uikit/UITextField.h"
#include "shared/AppServices.h"
#include "shared/File.h"
#include "shared/SharedCellNibs.h"
#include "shared/cloudCell.h"
#include "support/ManualClockWait.h"

#include <algorithm>
#include <fstream>

void DropBoxBrowserTest::SetUp() {
    DataFolderTest::SetUp();
    registerSharedCellNibs();
    registerDropBoxFilesNib();
    service = std::make_unique<DropboxFakeService>();
    service->signIn();
    ApplicationOpener::setPrinter([this](const std::string& line) { opened.push_back(line); });
}

void DropBoxBrowserTest::TearDown() {
    driver.settle();
    navigation.reset();
    ApplicationOpener::setPrinter({});
    service.reset();
    resetAppServices();
    DataFolderTest::TearDown();
}

std::shared_ptr<DropBoxFilesVC> DropBoxBrowserTest::showRoot(const std::vector<std::string>& uploadPaths) {
    auto browser = std::make_shared<DropBoxFilesVC>();
    // Not launched: it saves iCloud copies; with no window of its own it shows no busy display.
    setAppServices(std::make_shared<AppDelegate>());
    if (uploadPaths.empty()) {
        browser->setDropboxViewControllerFileOperationType(0);
        browser->currentpath = documents();
    } else {
        browser->setDropboxViewControllerFileOperationType(1);
        for (const auto& path : uploadPaths)
            browser->arrFilesToUpload.push_back(std::make_shared<File>(URL::fileURLWithPath(path)));
    }
    driver.show(browser, ScreenDriver::Wrapping::navigationController);
    navigation = browser->navigationController();
    return browser;
}

std::shared_ptr<DropBoxFilesVC> DropBoxBrowserTest::openFolder(const std::string& name) {
    // A listing still on its way may hold the rows back for a moment.
    (void)until([&] {
        const auto shown = rowTitles(0);
        return std::find(shown.begin(), shown.end(), name) != shown.end();
    });
    const auto titles = rowTitles(0);
    for (std::size_t row = 0; row < titles.size(); ++row) {
        if (titles[row] != name) continue;
        EXPECT_TRUE(driver.tapRow(0, static_cast<int>(row)));
        EXPECT_TRUE(until([&] { return topBrowser() && topBrowser()->title() == lowercased(name); }));
        return topBrowser();
    }
    ADD_FAILURE() << "no folder row " << name;
    return nullptr;
}

std::shared_ptr<DropBoxFilesVC> DropBoxBrowserTest::topBrowser() {
    return navigation ? std::dynamic_pointer_cast<DropBoxFilesVC>(navigation->topViewController()) : nullptr;
}

testing::AssertionResult DropBoxBrowserTest::until(const std::function<bool()>& predicate) {
    return runUntilWithManualClock(time, predicate);
}

testing::AssertionResult DropBoxBrowserTest::untilListed(std::size_t folders, std::size_t files) {
    auto result = until([&] {
        auto browser = topBrowser();
        return browser && browser->arrFolders.size() == folders && browser->arrFiles.size() == files;
    });
    if (!result && topBrowser())
        result << " (folders " << topBrowser()->arrFolders.size() << ", files "
               << topBrowser()->arrFiles.size() << ")";
    driver.settle();
    return result;
}

testing::AssertionResult DropBoxBrowserTest::untilAlert(const std::string& title) {
    auto result = until([&] { return alertTitle() == title; });
    if (!result) result << " (alert: \"" << alertTitle() << "\")";
    return result;
}

std::vector<std::string> DropBoxBrowserTest::rowTitles(int section) {
    std::vector<std::string> titles;
    auto browser = topBrowser();
    if (!browser || !browser->isViewLoaded()) return titles;
    auto& table = *browser->tblView;
    for (int row = 0; row < browser->numberOfRowsInSection(table, section); ++row) {
        auto cell = std::dynamic_pointer_cast<cloudCell>(
            browser->cellForRowAtIndexPath(table, IndexPath{row, section}));
        auto title = cell ? cell->titleLabel.lock() : nullptr;
        titles.push_back(title ? title->text : "");
    }
    return titles;
}

std::string DropBoxBrowserTest::rowSubtitle(int row) {
    auto browser = topBrowser();
    auto cell = std::dynamic_pointer_cast<cloudCell>(
        browser->cellForRowAtIndexPath(*browser->tblView, IndexPath{row, 1}));
    auto subtitle = cell ? cell->subtitleLabel.lock() : nullptr;
    return subtitle ? subtitle->text : "";
}

std::string DropBoxBrowserTest::alertTitle() {
    auto alert = driver.alert();
    return alert && alert->alertTitle ? *alert->alertTitle : "";
}

std::string DropBoxBrowserTest::alertMessage() {
    auto alert = driver.alert();
    return alert && alert->message ? *alert->message : "";
}

void DropBoxBrowserTest::typeIntoPrompt(const std::string& text) {
    auto alert = driver.alert();
    ASSERT_TRUE(alert && !alert->textFields().empty());
    alert->textFields().front()->text = text;
}

testing::AssertionResult DropBoxBrowserTest::chooseRowAction(int row, const std::string& title) {
    auto browser = topBrowser();
    if (!browser) return testing::AssertionFailure() << "no browser";
    auto menu = browser->itemActionMenu(IndexPath{row, 1});
    auto action = menu ? menu->actionTitled(title) : nullptr;
    if (!action) return testing::AssertionFailure() << "no action " << title;
    action->performWithSender();
    driver.settle();
    return testing::AssertionSuccess();
}

std::size_t DropBoxBrowserTest::listings() const {
    std::size_t count = 0;
    for (const auto& request : service->fake().apiServer().requests())
        count += request.path == "/2/files/list_folder";
    return count;
}

std::string DropBoxBrowserTest::writeRecording(const std::string& name, const std::string& content) {
    const std::string path = documents() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

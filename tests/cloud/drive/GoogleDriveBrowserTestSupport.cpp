#include "GoogleDriveBrowserTestSupport.h"

#include "cloud/drive/GoogleDriveListingNib.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/google/GIDSignIn.h"
#include "shared/SharedCellNibs.h"

#include <chrono>
#include <fstream>

void GoogleDriveBrowserTest::SetUp() {
    DataFolderTest::SetUp();
    registerSharedCellNibs();
    registerGoogleDriveListingNib();
    google = std::make_unique<GoogleFakeService>();
    google->storeEarlierSignIn();
}

void GoogleDriveBrowserTest::TearDown() {
    driver.settle();
    navigation.reset();
    google.reset();
    DataFolderTest::TearDown();
}

std::shared_ptr<GoogleDriveListingViewController>
GoogleDriveBrowserTest::showRoot(const std::vector<std::string>& uploads) {
    auto browser = std::make_shared<GoogleDriveListingViewController>();
    browser->downloadPath = documents();
    browser->isUploadFiles = !uploads.empty();
    for (const auto& path : uploads)
        browser->arrFilesToUpload.push_back(std::make_shared<File>(URL::fileURLWithPath(path)));
    driver.show(browser, ScreenDriver::Wrapping::navigationController);
    navigation = browser->navigationController();
    return browser;
}

std::shared_ptr<GoogleDriveListingViewController> GoogleDriveBrowserTest::topBrowser() {
    return navigation
               ? std::dynamic_pointer_cast<GoogleDriveListingViewController>(navigation->topViewController())
               : nullptr;
}

std::shared_ptr<GoogleDriveListingViewController>
GoogleDriveBrowserTest::openFolder(const std::string& name) {
    const auto names = folderNames();
    for (std::size_t row = 0; row < names.size(); ++row) {
        if (names[row] != name) continue;
        EXPECT_TRUE(driver.tapRow(0, static_cast<int>(row)));
        EXPECT_TRUE(until([&] { return topBrowser() && topBrowser()->title() == name; }));
        return topBrowser();
    }
    ADD_FAILURE() << "no folder " << name;
    return nullptr;
}

testing::AssertionResult GoogleDriveBrowserTest::until(const std::function<bool()>& predicate) {
    if (RunLoop::main().runUntil(predicate, 20.0)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not within 20 s";
}

testing::AssertionResult GoogleDriveBrowserTest::untilListed(std::size_t folders, std::size_t files) {
    auto result = until([&] { return folderNames().size() == folders && fileNames().size() == files; });
    if (!result) result << " (folders " << folderNames().size() << ", files " << fileNames().size() << ")";
    return result;
}

testing::AssertionResult GoogleDriveBrowserTest::untilAlert(const std::string& title) {
    auto result = until([&] { return alertTitle() == title; });
    if (!result) result << " (alert: \"" << alertTitle() << "\")";
    return result;
}

testing::AssertionResult GoogleDriveBrowserTest::untilDriveRequests(std::size_t count) {
    auto result = until([&] { return fake().driveServer().requestCount() >= count; });
    driver.settle();
    RunLoop::main().runUntil([] { return false; }, 0.2);
    return result;
}

std::vector<std::string> GoogleDriveBrowserTest::folderNames() {
    std::vector<std::string> names;
    if (auto browser = topBrowser())
        for (const auto& folder : browser->arrFolders)
            names.push_back(folder.name.value_or(""));
    return names;
}

std::vector<std::string> GoogleDriveBrowserTest::fileNames() {
    std::vector<std::string> names;
    if (auto browser = topBrowser())
        for (const auto& file : browser->arrFiles)
            names.push_back(file.name.value_or(""));
    return names;
}

std::string GoogleDriveBrowserTest::alertTitle() {
    auto alert = driver.alert();
    return alert && alert->alertTitle ? *alert->alertTitle : "";
}

std::string GoogleDriveBrowserTest::alertMessage() {
    auto alert = driver.alert();
    return alert && alert->message ? *alert->message : "";
}

void GoogleDriveBrowserTest::typeIntoPrompt(const std::string& text) {
    auto alert = driver.alert();
    ASSERT_TRUE(alert && !alert->textFields().empty());
    alert->textFields().front()->text = text;
}

std::string GoogleDriveBrowserTest::recording(const std::string& name, const std::string& content) {
    const std::string path = documents() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

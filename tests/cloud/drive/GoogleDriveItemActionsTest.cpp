#include "GoogleDriveBrowserTestSupport.h"

#include "platform/system/SFSafariViewController.h"
#include "platform/uikit/UIButton.h"

namespace {

using GoogleDriveItemActionsTest = GoogleDriveBrowserTest;

std::vector<std::string> menuTitles(GoogleDriveListingViewController& browser, int row) {
    std::vector<std::string> titles;
    auto menu = browser.makeOptionsMenu(IndexPath{row, 1});
    if (!menu) return titles;
    for (const auto& action : menu->visibleActions())
        titles.push_back(action->title);
    return titles;
}

TEST_F(GoogleDriveItemActionsTest, TheMenuDependsOnTheMode) {
    fake().addFile("root", "take1.mp3", "x");
    auto browser = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    EXPECT_EQ(menuTitles(*browser, 0), (std::vector<std::string>{"View", "Download", "Rename", "Delete"}));
    browser->isUploadFiles = true;
    EXPECT_EQ(menuTitles(*browser, 0), (std::vector<std::string>{"View", "Rename", "Delete"}));
    auto menu = browser->makeOptionsMenu(IndexPath{0, 1});
    EXPECT_EQ(menu->title, "Options");
    EXPECT_EQ(menu->options, UIMenuOptionsDisplayInline);
    EXPECT_EQ(menu->visibleActions().back()->attributes, UIMenuElementAttributesDestructive);
}

TEST_F(GoogleDriveItemActionsTest, NewFoldersAreCheckedAgainstTheListedFolders) {
    const std::string parent = fake().addFolder("root", "Parent");
    fake().addFolder(parent, "music");
    fake().addFile(parent, "Music2", "a file of that name does not count");
    showRoot();
    ASSERT_TRUE(untilListed(1, 0));
    auto browser = openFolder("Parent");
    ASSERT_TRUE(untilListed(1, 1));
    struct Case {
        std::string typed;
        std::string refusal; // "" when it is created
    };
    const Case cases[] = {{" Music ", "A folder with this name already exists."},
                          {" \n ", "Folder name cannot be empty"},
                          {" Music2 ", ""}};
    for (const auto& item : cases) {
        const auto before = fake().driveServer().requestCount();
        ASSERT_TRUE(driver.tap("drive.addButton"));
        ASSERT_TRUE(untilAlert("Create Folder"));
        typeIntoPrompt(item.typed);
        ASSERT_TRUE(driver.tapAlertButton("OK"));
        if (!item.refusal.empty()) {
            ASSERT_TRUE(untilAlert("Error"));
            EXPECT_EQ(alertMessage(), item.refusal);
            ASSERT_TRUE(driver.tapAlertButton("OK"));
            EXPECT_EQ(fake().driveServer().requestCount(), before);
            continue;
        }
        ASSERT_TRUE(untilListed(2, 1));
        EXPECT_TRUE(console.contains("Folder created: Music2"));
    }
    const auto created = fake().childrenNamed(parent, "Music2");
    ASSERT_EQ(created.size(), 2u); // the file and the new folder
    EXPECT_EQ(created[1].mimeType, FakeGoogleDrive::folderMimeType);
    const auto request = driveRequests()[driveRequests().size() - 2];
    EXPECT_EQ(nlohmann::json::parse(request.body),
              (nlohmann::json{
                  {"name", "Music2"}, {"mimeType", FakeGoogleDrive::folderMimeType}, {"parents", {parent}}}));
    (void)browser;
}

TEST_F(GoogleDriveItemActionsTest, AFolderThatCannotBeMadeSaysWhy) {
    auto browser = showRoot();
    ASSERT_TRUE(untilDriveRequests(1));
    fake().driveServer().answerNextRequestsWith(
        1, 403, R"({"error": {"code": 403, "message": "The user does not have sufficient permissions."}})");
    browser->createFolder("New");
    ASSERT_TRUE(untilAlert("Error"));
    EXPECT_EQ(alertMessage(), "Failed to create folder. The user does not have sufficient permissions.");
    EXPECT_TRUE(console.contains("Create folder error: The user does not have sufficient permissions."));
    // At the root the folder names no parent.
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    browser->createFolder("New");
    ASSERT_TRUE(until([&] { return console.contains("Folder created: New"); }));
    EXPECT_FALSE(nlohmann::json::parse(fake().driveServer().requests()[2].body).contains("parents"));
}

TEST_F(GoogleDriveItemActionsTest, RenamesKeepTheExtensionAndRefuseAnotherFilesName) {
    const std::string take1 = fake().addFile("root", "take1.mp3", "1");
    fake().addFile("root", "other.mp3", "2");
    const std::string readme = fake().addFile("root", "README", "3");
    fake().addFolder("root", "folder.mp3");
    auto browser = showRoot();
    ASSERT_TRUE(untilListed(1, 3));
    struct Case {
        std::string file;
        std::string typed;
        std::string result; // "" when refused
    };
    const Case cases[] = {
        {take1, "take2", "take2.mp3"},         {take1, "take2.mp3", "take2.mp3.mp3"}, {take1, "OTHER", ""},
        {take1, "TAKE2.mp3", "TAKE2.mp3.mp3"}, {readme, " notes ", "notes"},          {readme, "  ", ""},
        {take1, "folder", "folder.mp3"}, // a folder's name is not compared
    };
    for (const auto& item : cases) {
        const auto listed = browser->arrFiles;
        const auto file = std::find_if(listed.begin(), listed.end(),
                                       [&](const DriveFile& each) { return each.identifier == item.file; });
        ASSERT_NE(file, listed.end());
        browser->promptForRename(*file);
        ASSERT_TRUE(untilAlert("Rename File"));
        typeIntoPrompt(item.typed);
        const auto before = fake().driveServer().requestCount();
        ASSERT_TRUE(driver.tapAlertButton("OK"));
        if (item.result.empty()) {
            ASSERT_TRUE(untilAlert("Error")) << item.typed;
            EXPECT_TRUE(alertMessage() == "A file with this name already exists." ||
                        alertMessage() == "File name cannot be empty")
                << alertMessage();
            ASSERT_TRUE(driver.tapAlertButton("OK"));
            EXPECT_EQ(fake().driveServer().requestCount(), before);
            continue;
        }
        ASSERT_TRUE(until([&] { return fake().entry(item.file)->name == item.result; })) << item.typed;
        ASSERT_TRUE(untilDriveRequests(before + 2));
        const auto rename = driveRequests()[before];
        EXPECT_EQ(rename.method, "PATCH");
        EXPECT_EQ(nlohmann::json::parse(rename.body), (nlohmann::json{{"name", item.result}}));
        EXPECT_TRUE(console.contains("Renamed to: " + item.result));
    }
}

TEST_F(GoogleDriveItemActionsTest, DeletingAsksWithTheNameThenListsAgain) {
    const std::string take = fake().addFile("root", "take1.mp3", "1");
    auto browser = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    browser->confirmDelete(browser->arrFiles.front());
    ASSERT_TRUE(untilAlert("take1.mp3"));
    EXPECT_EQ(alertMessage(), "Are you sure you want to delete this file?");
    ASSERT_TRUE(driver.tapAlertButton("Cancel"));
    EXPECT_TRUE(fake().entry(take));
    browser->confirmDelete(browser->arrFiles.front());
    ASSERT_TRUE(untilAlert("take1.mp3"));
    ASSERT_TRUE(driver.tapAlertButton("Delete"));
    ASSERT_TRUE(untilListed(0, 0));
    EXPECT_FALSE(fake().entry(take));
    EXPECT_EQ(driveRequests()[1].method, "DELETE");
}

} // namespace

namespace {

TEST_F(GoogleDriveItemActionsTest, ViewOpensTheFilesPageInsideTheApplication) {
    fake().addFile("root", "take1.mp3", "1");
    auto browser = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    ASSERT_TRUE(driver.tap("drive.more.0"));
    ASSERT_TRUE(driver.chooseMenuItem("View"));
    ASSERT_TRUE(until([&] {
        return std::dynamic_pointer_cast<SFSafariViewController>(browser->presentedViewController()) !=
               nullptr;
    }));
    auto page = std::dynamic_pointer_cast<SFSafariViewController>(browser->presentedViewController());
    EXPECT_EQ(page->url().absoluteString(),
              "https://drive.google.com/file/d/" + browser->arrFiles[0].identifier.value() + "/view");
    browser->dismissViewControllerAnimated(false);
    driver.settle();

    // The id is one path segment, whatever it holds.
    DriveFile odd;
    odd.identifier = "a/b c?d";
    browser->viewFile(odd);
    driver.settle();
    page = std::dynamic_pointer_cast<SFSafariViewController>(browser->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url().absoluteString(), "https://drive.google.com/file/d/a%2Fb%20c%3Fd/view");
    browser->dismissViewControllerAnimated(false);
    driver.settle();
    browser->viewFile(DriveFile{});
    driver.settle();
    EXPECT_FALSE(browser->presentedViewController());
}

} // namespace

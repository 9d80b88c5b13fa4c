/*
 * Exercises the Box browser screen's user actions through the UI driver: row and bar menus in
 * browse and upload modes, which files may be downloaded, renaming, deleting by menu and by swipe,
 * creating folders and logging out. Each test signs in, seeds the fake store, opens a screen on a
 * folder, then taps, swipes or answers alerts. It then checks the requests the API server
 * recorded, the screen's arrFiles and arrFolders, and the rendered screen text. Actions that start
 * a request run inside untilHudCycle before their results are read.
 */
#include "BoxBrowserTestSupport.h"

#include "cloud/box/BoxAuthManager.h"
#include "cloud/services/DriveListVC.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Titles = std::vector<std::string>;

// Collects the titles of the visible actions in order; a null menu gives an empty list, so
// comparisons fail instead of crashing.
Titles titlesOf(const std::shared_ptr<UIMenu>& menu) {
    Titles titles;
    if (menu)
        for (const auto& action : menu->visibleActions())
            titles.push_back(action->title);
    return titles;
}

class BoxNetViewControllerActionsTest : public BoxBrowserTest {
  protected:
    std::string addFile(const std::string& name, const std::string& bytes = "x",
                        const std::string& parent = "0") {
        return fake.store().createItem(parent, name, "file", bytes).item->id;
    }
    // Looks up a listed file by name. If it is missing, a failure is recorded and the first entry
    // is returned, so at least one file must be listed.
    const BoxEntry& file(const std::shared_ptr<BoxNetViewController>& screen, const std::string& name) {
        for (const auto& entry : screen->arrFiles)
            if (entry.name == name) return entry;
        ADD_FAILURE() << "no file " << name;
        return screen->arrFiles.front();
    }
    // Answers the rename prompt with the text.
    void answerRename(const std::string& text) {
        // Settling first lets the prompt appear before it is read.
        driver->settle();
        auto alert = driver->alert();
        ASSERT_TRUE(alert);
        ASSERT_EQ(alert->alertTitle, "Enter Name");
        // The screen takes the new name from the first text field, so it is filled before OK is
        // tapped.
        alert->textFields().front()->text = text;
        ASSERT_TRUE(driver->tapAlertButton("OK"));
    }
};

TEST_F(BoxNetViewControllerActionsTest, MenusFollowTheMode) {
    signIn();
    addFile("a.pdf");
    for (const bool upload : {false, true}) {
        SCOPED_TRACE(upload);
        auto screen = open("0", upload);
        // The accessory button opens its menu on the first tap. Upload mode drops Download from
        // the row menu and adds Upload Files to the bar menu.
        auto button = std::dynamic_pointer_cast<UIButton>(
            driver->readRow(*screen->tableView.lock(), {0, 1})->accessoryView);
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->showsMenuAsPrimaryAction);
        EXPECT_EQ(button->menu->title, "Options");
        EXPECT_EQ(titlesOf(button->menu), upload ? (Titles{"View", "Rename", "Delete"})
                                                 : (Titles{"View", "Download", "Rename", "Delete"}));
        EXPECT_EQ(titlesOf(screen->navigationItem().rightBarButtonItems.front()->menu),
                  upload ? (Titles{"Create Folder", "Upload Files", "Logout"})
                         : (Titles{"Create Folder", "Logout"}));
    }
}

struct DownloadCase {
    const char* name;
    bool allowed;
    const char* message;
};

TEST_F(BoxNetViewControllerActionsTest, OnlyDocumentsMayBeDownloaded) {
    for (const auto& [name, allowed, message] :
         {DownloadCase{"talk.mp3", false,
                       "Only document files (PDF, Word, Excel, PowerPoint, TXT, etc.) can be downloaded."},
          DownloadCase{"README", false, "This file has no extension."}, DownloadCase{"Budget.XLSX", true, ""},
          DownloadCase{"notes.csv", true, ""}}) {
        SCOPED_TRACE(name);
        // Audio and extensionless names are refused with a reason, while document extensions pass
        // in any case with an empty message.
        const auto permission = BoxNetViewController::canDownloadFile(name);
        EXPECT_EQ(permission.allowed, allowed);
        EXPECT_EQ(permission.message, message);
    }
}

// A refused download only shows the Unsupported File alert and sends no request.
TEST_F(BoxNetViewControllerActionsTest, UnsupportedDownloadShowsWhyAndSendsNothing) {
    signIn();
    addFile("talk.mp3");
    auto screen = open();
    const auto before = fake.apiServer().requestCount();
    screen->downloadFile(file(screen, "talk.mp3"));
    driver->settle();
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->alertTitle, "Unsupported File");
    ASSERT_TRUE(driver->tapAlertButton("OK"));
    EXPECT_EQ(fake.apiServer().requestCount(), before);
}

struct RenameCase {
    const char* from;
    const char* typed;
    const char* alertMessage; // "" when the rename is sent
    const char* sent;
};

TEST_F(BoxNetViewControllerActionsTest, RenameChecksTheNameThenSendsItWithTheExtension) {
    signIn();
    addFile("a.pdf");
    addFile("b.txt");
    addFile("notes.txt");
    // "   " trims to nothing and "B" is refused because "b.txt" exists. "a" for "a.pdf" itself is
    // accepted, and " minutes\n" is trimmed before ".txt" is added.
    for (const auto& [from, typed, alertMessage, sent] :
         {RenameCase{"a.pdf", "   ", "File name cannot be empty", ""},
          RenameCase{"a.pdf", "B", "A file with this name already exists.", ""},
          RenameCase{"a.pdf", "a", "", "a.pdf"}, RenameCase{"notes.txt", " minutes\n", "", "minutes.txt"}}) {
        SCOPED_TRACE(typed);
        auto screen = open();
        const auto entry = file(screen, from);
        const auto puts = apiRequests("PUT", "/2.0/files/" + entry.id());
        screen->renameFile(entry);
        // A non-empty expected message marks a rejected name: a second alert gives the reason and
        // the PUT count stays the same.
        if (*alertMessage) {
            answerRename(typed);
            driver->settle();
            ASSERT_TRUE(driver->alert());
            EXPECT_EQ(driver->alert()->message, alertMessage);
            ASSERT_TRUE(driver->tapAlertButton("OK"));
            EXPECT_EQ(apiRequests("PUT", "/2.0/files/" + entry.id()), puts);
            continue;
        }
        // An accepted name sends one PUT, and finding the entry under the sent name shows the
        // screen refreshed its files.
        ASSERT_TRUE(untilHudCycle([&] { answerRename(typed); }));
        ASSERT_EQ(apiRequests("PUT", "/2.0/files/" + entry.id()), puts + 1);
        EXPECT_EQ(fake.store().item(entry.id())->name, sent);
        EXPECT_EQ(file(screen, sent).id(), entry.id()) << "the folder is listed again";
    }
}

// The confirmation alert is titled with the file name. After OK the row is removed from arrFiles
// locally, with the others kept in order and no new listing request.
TEST_F(BoxNetViewControllerActionsTest, MenuDeleteRemovesExactlyItsRowWithoutListing) {
    signIn();
    addFile("a.txt");
    const auto b = addFile("b.txt");
    addFile("c.txt");
    auto screen = open();
    const auto listings = apiRequests("GET", "/2.0/folders/0/items");
    screen->confirmDeleteFile(file(screen, "b.txt"));
    driver->settle();
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->alertTitle, "b.txt");
    ASSERT_TRUE(untilHudCycle([&] { ASSERT_TRUE(driver->tapAlertButton("OK")); }));
    ASSERT_EQ(screen->arrFiles.size(), 2u);
    EXPECT_EQ(screen->arrFiles[0].name, "a.txt");
    EXPECT_EQ(screen->arrFiles[1].name, "c.txt");
    EXPECT_FALSE(fake.store().item(b));
    EXPECT_EQ(apiRequests("GET", "/2.0/folders/0/items"), listings);
    EXPECT_TRUE(console.contains("Deleted: true"));
    const std::string text = screenText();
    EXPECT_EQ(text.find("row 1 2"), std::string::npos) << text;
}

TEST_F(BoxNetViewControllerActionsTest, SwipedFolderGoesWithItsContentsWithoutAQuestion) {
    signIn();
    const auto folder = fake.store().createItem("0", "Old", "folder").item->id;
    addFile("inside.txt", "x", folder);
    auto screen = open();
    ASSERT_TRUE(driver->swipeRow(0, 0));
    // Deleting a swiped folder asks nothing and sends a recursive DELETE, so the folder and its
    // file both leave the store.
    ASSERT_TRUE(untilHudCycle([&] { ASSERT_TRUE(driver->chooseMenuItem("Delete")); }));
    EXPECT_FALSE(driver->alert());
    const auto requests = fake.apiServer().requests();
    const auto deleted = std::find_if(requests.begin(), requests.end(), [&](const RecordedRequest& request) {
        return request.method == "DELETE" && request.path == "/2.0/folders/" + folder;
    });
    ASSERT_NE(deleted, requests.end());
    EXPECT_EQ(deleted->queryItems.find("recursive")->second, "true");
    EXPECT_FALSE(fake.store().item(folder));
    EXPECT_TRUE(screen->arrFolders.empty());
}

TEST_F(BoxNetViewControllerActionsTest, SwipeWithoutATokenSendsNothing) {
    signIn();
    addFile("a.txt");
    auto screen = open();
    // With the stored access token gone, the swipe delete sends nothing and the file stays listed.
    Keychain::shared().removeAccount("box_access_token");
    const auto before = fake.apiServer().requestCount();
    ASSERT_TRUE(driver->swipeRow(1, 0));
    ASSERT_TRUE(driver->chooseMenuItem("Delete"));
    driver->settle();
    EXPECT_EQ(fake.apiServer().requestCount(), before);
    EXPECT_EQ(screen->arrFiles.size(), 1u);
}

TEST_F(BoxNetViewControllerActionsTest, CreateFolderSendsTheTypedNameAndAnEmptyNameNothing) {
    signIn();
    auto screen = open();
    const auto before = apiRequests("POST", "/2.0/folders");
    ASSERT_TRUE(driver->tap("box.menu"));
    ASSERT_TRUE(driver->chooseMenuItem("Create Folder"));
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->alertTitle, "Create Folder");
    // Tapping Create with the field left empty sends no request.
    ASSERT_TRUE(driver->tapAlertButton("Create"));
    driver->settle();
    EXPECT_EQ(apiRequests("POST", "/2.0/folders"), before);

    // Calling createFolder directly shows the same prompt; a typed name is posted once and becomes
    // the only folder.
    screen->createFolder();
    driver->alert()->textFields().front()->text = "Minutes 2024";
    ASSERT_TRUE(untilHudCycle([&] { ASSERT_TRUE(driver->tapAlertButton("Create")); }));
    EXPECT_EQ(apiRequests("POST", "/2.0/folders"), before + 1);
    ASSERT_EQ(screen->arrFolders.size(), 1u);
    EXPECT_EQ(screen->arrFolders[0].name, "Minutes 2024");
}

TEST_F(BoxNetViewControllerActionsTest, LogoutRevokesForgetsTheTokensAndSignsTheScreenOut) {
    const auto pair = signIn();
    addFile("a.txt");
    auto screen = open();
    // The next API request, the revoke, is answered with 400; logout must then keep the token and
    // the signed-in menu.
    fake.apiServer().answerNextRequestsWith(1, 400, R"({"error":"invalid_request"})");
    ASSERT_TRUE(driver->tap("box.menu"));
    ASSERT_TRUE(driver->chooseMenuItem("Logout"));
    driver->settle();
    ASSERT_TRUE(untilHudCycle([&] { ASSERT_TRUE(driver->tapAlertButton("Logout")); }));
    EXPECT_EQ(BoxAuthManager::storedAccessToken(), pair.accessToken)
        << "a refused revoke keeps the user signed in";
    EXPECT_NE(screenText().find("(box.menu)"), std::string::npos);

    ASSERT_TRUE(driver->tap("box.menu"));
    ASSERT_TRUE(driver->chooseMenuItem("Logout"));
    driver->settle();
    ASSERT_TRUE(untilHudCycle([&] { ASSERT_TRUE(driver->tapAlertButton("Logout")); }));
    // The token may be cleared only after the alert's progress cycle ends, so the test waits for
    // it.
    ASSERT_TRUE(until([&] { return !BoxAuthManager::storedAccessToken(); }));
    const auto revoke = fake.apiServer().requests().back();
    EXPECT_EQ(revoke.path, "/oauth2/revoke");
    EXPECT_NE(revoke.body.find("token=" + pair.accessToken), std::string::npos);
    EXPECT_NE(revoke.body.find("client_id=fake-box-client"), std::string::npos);
    EXPECT_FALSE(BoxAuthManager::storedRefreshToken());
    const std::string text = screenText();
    EXPECT_NE(text.find("[Login]"), std::string::npos) << text;
    EXPECT_NE(text.find("empty: \"No Files\""), std::string::npos) << text;
    EXPECT_TRUE(screen->arrFiles.empty());
}

// When the clouds list sits under this screen on the navigation stack, logout must return to it.
TEST_F(BoxNetViewControllerActionsTest, LogoutReturnsToTheOlderListOfCloudsWhenItIsOnTheStack) {
    signIn();
    auto navigation =
        std::dynamic_pointer_cast<UINavigationController>(application->window()->rootViewController());
    ASSERT_TRUE(navigation);
    auto list = std::make_shared<DriveListVC>();
    navigation->pushViewController(list, false);
    driver->settle();
    auto screen = open();
    ASSERT_EQ(navigation->topViewController(), screen);
    ASSERT_TRUE(driver->tap("box.menu"));
    ASSERT_TRUE(driver->chooseMenuItem("Logout"));
    driver->settle();
    ASSERT_TRUE(untilHudCycle([&] { ASSERT_TRUE(driver->tapAlertButton("Logout")); }));
    ASSERT_TRUE(until([&] { return navigation->topViewController() == list; }));
}

} // namespace

#include "OlderBoxScreenTestSupport.h"

#include "cloud/box/BOXAuthenticationPickerViewController.h"
#include "cloud/box/BOXSampleAccountsViewController.h"
#include "cloud/box/BOXSampleFileDetailsController.h"
#include "cloud/box/BOXSampleFolderViewController.h"
#include "cloud/box/BOXSampleItemCell.h"
#include "cloud/box/BOXSampleThumbnailsHelper.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/uikit/UINavigationController.h"

#include <httplib.h>

namespace {

BOXItem fileEntry(const std::string& id, const std::string& name) {
    BOXItem entry;
    entry.type = "file";
    entry.modelID = id;
    entry.name = name;
    return entry;
}

} // namespace

class BOXOlderAccountScreensTest : public OlderBoxScreenTest {
  protected:
    std::shared_ptr<UINavigationController> showPicker() {
        auto picker = std::make_shared<BOXAuthenticationPickerViewController>();
        driver.show(picker, ScreenDriver::Wrapping::navigationController);
        return picker->navigationController();
    }
    std::shared_ptr<BOXSampleAccountsViewController> openList(const std::string& button) {
        auto navigation = showPicker();
        EXPECT_TRUE(driver.tap(button));
        return std::dynamic_pointer_cast<BOXSampleAccountsViewController>(navigation->topViewController());
    }
    // Answers the sign-in sheet now waiting as a browser would.
    void consentToSheet() {
        std::optional<std::string> address;
        for (const auto& line : console.lines())
            if (line.rfind(ASWebAuthenticationSession::consoleLinePrefix, 0) == 0)
                address = line.substr(ASWebAuthenticationSession::consoleLinePrefix.size());
        ASSERT_TRUE(address);
        httplib::Client browser(fake.accountServer().baseURL());
        const auto page = browser.Get(address->substr(fake.accountServer().baseURL().size()));
        ASSERT_TRUE(page);
        ASSERT_TRUE(ASWebAuthenticationSession::handleOpenedURL(
            URL::URLWithString(page->get_header_value("Location"))));
    }
    void storeAccount(const BOXUser& user, BOXSignInKind kind) {
        const auto pair = fake.store().issueTokens();
        ASSERT_TRUE(BOXAccountStore::save(BOXStoredAccount{user, kind, pair.accessToken, pair.refreshToken}));
    }
};

TEST_F(BOXOlderAccountScreensTest, ThePickerOpensTheListOfEachKindAndTheListFiltersByKind) {
    storeAccount(BOXUser{"1", "Olive Auth", "olive@example.com"}, BOXSignInKind::oauth2);
    storeAccount(BOXUser{"2", "", "app@example.com"}, BOXSignInKind::appUser);
    for (const auto& [button, appUsers, shown] : std::vector<std::tuple<std::string, bool, std::string>>{
             {"OAuth Accounts", false, "Olive Auth"}, {"AppUser Accounts", true, "app@example.com"}}) {
        auto list = openList(button);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->isAppUsers, appUsers);
        EXPECT_EQ(list->navigationItem().title, "Accounts");
        ASSERT_EQ(list->users.size(), 1u);
        auto cell = driver.readRow(*list->tableView, IndexPath{0, 0});
        EXPECT_EQ(cell->textLabel()->text, shown);
        EXPECT_EQ(cell->detailTextLabel()->text, appUsers ? "" : "olive@example.com")
            << "an empty name shows only the login";
    }
}

TEST_F(BOXOlderAccountScreensTest, AddSignsInThroughTheSheetAndARowOpensItsRootFolder) {
    fake.store().createItem("0", "Memos", "folder");
    auto list = openList("OAuth Accounts");
    ASSERT_TRUE(driver.tap("Add"));
    consentToSheet();
    ASSERT_TRUE(until([&] { return list->users.size() == 1; }));
    EXPECT_EQ(list->users[0].login, FakeBoxService::User{}.login);
    ASSERT_TRUE(driver.tapRow(0, 0));
    auto folder = std::dynamic_pointer_cast<BOXSampleFolderViewController>(
        list->navigationController()->topViewController());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->folderID, "0");
    EXPECT_EQ(folder->strCurrentpath, documents());
    ASSERT_TRUE(until([&] { return folder->items.size() == 1; }));
}

TEST_F(BOXOlderAccountScreensTest, TheSameUserWithAnotherTokenIsSignedOutAndAddedOnce) {
    auto list = openList("OAuth Accounts");
    ASSERT_TRUE(driver.tap("Add"));
    consentToSheet();
    ASSERT_TRUE(until([&] { return list->users.size() == 1; }));
    const auto firstToken = *BOXContentClient::clientForUser(list->users[0])->accessToken();
    ASSERT_TRUE(driver.tap("Add"));
    consentToSheet();
    // The earlier sign-in ends and the sheet is shown again.
    ASSERT_TRUE(until([&] { return list->users.empty(); }));
    EXPECT_TRUE(until([&] { return !fake.store().isValidAccessToken(firstToken); }));
    consentToSheet();
    ASSERT_TRUE(until([&] { return list->users.size() == 1; }));
    EXPECT_EQ(BOXContentClient::users().size(), 1u);
    EXPECT_NE(*BOXContentClient::clientForUser(list->users[0])->accessToken(), firstToken);
}

TEST_F(BOXOlderAccountScreensTest, ACancelledSheetIsSilentAndOtherFailuresSayLoginFailed) {
    auto list = openList("OAuth Accounts");
    ASSERT_TRUE(driver.tap("Add"));
    ASSERT_TRUE(ASWebAuthenticationSession::cancelWaitingSession());
    RunLoop::main().runUntil([] { return false; }, 0.2);
    driver.settle();
    EXPECT_FALSE(alertView());

    auto appList = openList("AppUser Accounts");
    ASSERT_TRUE(driver.tap("Add"));
    ASSERT_TRUE(until([&] { return alertView() != nullptr; }));
    EXPECT_EQ(alertView()->message, "Login failed, please try again");
    EXPECT_EQ(alertView()->buttonTitles(), std::vector<std::string>{"OK"});
    ASSERT_TRUE(driver.tapAlertButton("OK"));

    // With a token set up, the app user signs in with it.
    const auto pair = fake.store().issueTokens();
    ASSERT_TRUE(
        Keychain::shared().setString(pair.accessToken, BOXSampleAccountsViewController::appUserTokenAccount));
    ASSERT_TRUE(driver.tap("Add"));
    ASSERT_TRUE(until([&] { return appList->users.size() == 1; }));
    EXPECT_EQ(BOXContentClient::clientForUser(appList->users[0])->authenticationKind(),
              BOXSignInKind::appUser);
}

TEST_F(BOXOlderAccountScreensTest, LogOutSignsTheAccountOut) {
    storeAccount(BOXUser{FakeBoxService::User{}.id, "Olive", "olive@example.com"}, BOXSignInKind::oauth2);
    auto list = openList("OAuth Accounts");
    ASSERT_TRUE(driver.swipeRow(0, 0));
    ASSERT_TRUE(driver.chooseMenuItem("Log Out") || driver.tap("Log Out"));
    driver.settle();
    EXPECT_TRUE(list->users.empty());
    EXPECT_TRUE(BOXContentClient::users().empty());
    EXPECT_FALSE(
        Keychain::shared().stringForAccount(BOXAccountStore::accountName(FakeBoxService::User{}.id)));
}

TEST_F(BOXOlderAccountScreensTest, DetailsOfAFileAndOfAWebLink) {
    auto client = signedInClient();
    auto notes = FakeBoxStore::makeItem("file", "notes.txt", "0", std::string(1536, 'n'));
    notes.description = "Meeting notes";
    notes.commentCount = 2;
    auto file = fake.store().insertItem(notes);
    auto details = BOXSampleFileDetailsController::initWithClient(client, file.id, "file");
    driver.show(details, ScreenDriver::Wrapping::navigationController);
    // The fake may answer while the screen is shown: whenever it is looked at, it shows sections only once
    // the item has come.
    EXPECT_EQ(details->numberOfSectionsInTableView(*details->tableView), details->item ? 3 : 0);
    ASSERT_TRUE(until([&] { return details->item.has_value(); }));
    EXPECT_EQ(details->numberOfSectionsInTableView(*details->tableView), 3);
    const std::vector<std::pair<IndexPath, std::string>> rows{{{0, 0}, "Name: notes.txt"},
                                                              {{1, 0}, "Description: Meeting notes"},
                                                              {{4, 0}, "1 KB"},
                                                              {{5, 0}, "2 comment(s)"},
                                                              {{0, 1}, "Name: Test User"},
                                                              {{1, 1}, "Login: test.user@example.com"},
                                                              {{0, 2}, "Download"}};
    for (const auto& [path, text] : rows)
        EXPECT_EQ(details->cellForRowAtIndexPath(*details->tableView, path)->textLabel()->text, text);
    EXPECT_EQ(details->titleForHeaderInSection(*details->tableView, 0), "General informations");
    EXPECT_EQ(details->titleForHeaderInSection(*details->tableView, 1), "Owner");
    EXPECT_EQ(details->titleForHeaderInSection(*details->tableView, 2), std::nullopt);
    EXPECT_FALSE(details->willSelectRowAtIndexPath(*details->tableView, IndexPath{0, 0}));
    ASSERT_TRUE(driver.tapRow(2, 0));
    ASSERT_TRUE(until([&] { return fileText(documents() + "/notes.txt").size() == 1536; }));

    auto linkItem = FakeBoxStore::makeItem("web_link", "Site", "0");
    linkItem.url = "https://example.com/";
    auto link = fake.store().insertItem(linkItem);
    auto linkDetails = BOXSampleFileDetailsController::initWithClient(client, link.id, "web_link");
    driver.show(linkDetails, ScreenDriver::Wrapping::navigationController);
    ASSERT_TRUE(until([&] { return linkDetails->item.has_value(); }));
    auto download = linkDetails->cellForRowAtIndexPath(*linkDetails->tableView, IndexPath{0, 2});
    EXPECT_EQ(download->textLabel()->textColor, UIColor::lightGrayColor());
    EXPECT_FALSE(linkDetails->willSelectRowAtIndexPath(*linkDetails->tableView, IndexPath{0, 2}));
    const auto requests = fake.apiServer().requestCount();
    ASSERT_TRUE(driver.tapRow(2, 0));
    EXPECT_EQ(fake.apiServer().requestCount(), requests) << "a web link's Download cannot be selected";
}

TEST_F(BOXOlderAccountScreensTest, ItemCellsAskForThumbnailsOfImagesOnceAndALateOneTouchesNothing) {
    auto client = signedInClient();
    auto photo = fake.store().insertItem(FakeBoxStore::makeItem("file", "photo.JPG", "0", "p"));
    auto song = fake.store().insertItem(FakeBoxStore::makeItem("file", "song.mp3", "0", "s"));
    const auto thumbnailRequests = [&] {
        int count = 0;
        for (const auto& request : fake.apiServer().requests())
            count += request.path.ends_with("/thumbnail.png");
        return count;
    };
    auto songCell = std::make_shared<BOXSampleItemCell>();
    songCell->setClient(client);
    songCell->setItem(fileEntry(song.id, "song.mp3"));
    EXPECT_EQ(songCell->imageView()->image->name(), "cloud_sound");
    EXPECT_FALSE(songCell->request());

    auto cell = std::make_shared<BOXSampleItemCell>();
    cell->setClient(client);
    cell->setItem(fileEntry(photo.id, "photo.JPG"));
    EXPECT_EQ(cell->textLabel()->text, "photo.JPG");
    EXPECT_EQ(cell->imageView()->image->name(), "cloud_img");
    ASSERT_TRUE(until([&] { return cell->imageView()->image->name().empty(); }))
        << "the thumbnail replaces the icon";
    EXPECT_EQ(thumbnailRequests(), 1);

    auto again = std::make_shared<BOXSampleItemCell>();
    again->setClient(client);
    again->setItem(fileEntry(photo.id, "photo.JPG"));
    EXPECT_TRUE(again->imageView()->image->name().empty()) << "the stored thumbnail at once";
    EXPECT_EQ(thumbnailRequests(), 1);

    // A thumbnail that comes after its cell is gone.
    auto late = fake.store().insertItem(FakeBoxStore::makeItem("file", "late.png", "0", "l"));
    fake.setResponseDelay(0.3);
    auto gone = std::make_shared<BOXSampleItemCell>();
    gone->setClient(client);
    gone->setItem(fileEntry(late.id, "late.png"));
    gone.reset();
    ASSERT_TRUE(until([&] {
        return BOXSampleThumbnailsHelper::sharedInstance().thumbnailForItemWithID(
                   late.id, FakeBoxService::User{}.id) != nullptr;
    }));
}

#include "OlderBoxScreenTestSupport.h"

#include "cloud/box/BOXSampleFolderViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/CloudFile.h"
#include "shared/SettingsKeys.h"
#include "support/ApplicationAlert.h"
#include "support/LandingNameTable.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>

class BOXSampleFolderViewControllerTest : public OlderBoxScreenTest {
  protected:
    // The folder screen in its own navigation controller, presented from a plain screen as the older list
    // presents it; waits for its first listing.
    std::shared_ptr<BOXSampleFolderViewController>
    present(const std::string& folderID, std::vector<std::string> uploads = {}, bool first = false) {
        presenter = std::make_shared<UIViewController>("");
        driver.show(presenter);
        auto screen = BOXSampleFolderViewController::initWithClient(client, folderID);
        screen->strCurrentpath = documents();
        screen->arrFilesToUpload = std::move(uploads);
        screen->isFirst = first;
        presenter->presentViewController(UINavigationController::initWithRootViewController(screen), false);
        driver.settle();
        EXPECT_TRUE(until([&] { return !screen->refreshControl->isRefreshing(); }));
        return screen;
    }
    std::shared_ptr<BOXSampleFolderViewController> top() {
        auto navigation =
            std::dynamic_pointer_cast<UINavigationController>(presenter->presentedViewController());
        return navigation
                   ? std::dynamic_pointer_cast<BOXSampleFolderViewController>(navigation->topViewController())
                   : nullptr;
    }
    int rowNamed(const BOXSampleFolderViewController& screen, const std::string& name) {
        for (std::size_t row = 0; row < screen.items.size(); ++row)
            if (screen.items[row].name == name) return static_cast<int>(row);
        ADD_FAILURE() << "no row " << name;
        return -1;
    }
    std::string writeLocal(const std::string& name, const std::string& bytes) {
        const std::string path = outside.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    void SetUp() override {
        OlderBoxScreenTest::SetUp();
        client = signedInClient();
    }

    std::shared_ptr<BOXContentClient> client;
    std::shared_ptr<UIViewController> presenter;
    TemporaryFolder outside;
};

TEST_F(BOXSampleFolderViewControllerTest, SizeTexts) {
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {524288, "512.0 KB"}, {1572864, "1.5 MB"}, {1048576, "1.0 MB"}, {0, "0.0 KB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(BOXSampleFolderViewController::sizeText(bytes), text) << bytes;
}

TEST_F(BOXSampleFolderViewControllerTest, UploadsGoOneAfterAnotherInListOrderThenTheStackCloses) {
    const std::vector<std::string> uploads{writeLocal("one.mp3", "first"), outside.path() + "/missing.mp3",
                                           writeLocal("three.mp3", "third")};
    auto screen = present("0", uploads, true);
    ASSERT_TRUE(screen->uploadItem->enabled);
    ASSERT_TRUE(driver.tap("Upload"));
    ASSERT_TRUE(until([&] { return presenter->presentedViewController() == nullptr; }));
    std::vector<std::string> sent;
    for (const auto& request : fake.uploadServer().requests())
        sent.push_back(request.header("Content-MD5"));
    EXPECT_EQ(sent, (std::vector<std::string>{FakeBoxStore::sha1Of("first"), FakeBoxStore::sha1Of("third")}));
    const auto children = fake.store().children("0");
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].name, "one.mp3");
    EXPECT_EQ(children[1].name, "three.mp3");
    EXPECT_FALSE(appDelegate->hud() && appDelegate->hud()->isShown()) << "the progress display is down";
}

TEST_F(BOXSampleFolderViewControllerTest, ASubFolderGetsItsOwnCopyOfTheUploadsAndFileRowsAreInert) {
    const std::string folder = fake.store().createItem("0", "Inbox", "folder").item->id;
    fake.store().createItem("0", "song.mp3", "file", "bytes");
    const std::vector<std::string> uploads{writeLocal("one.mp3", "first")};
    auto root = present("0", uploads, true);
    ASSERT_EQ(root->items.size(), 2u);
    auto fileCell = driver.readRow(*root->tableView, IndexPath{1, 0});
    ASSERT_TRUE(fileCell);
    EXPECT_FALSE(fileCell->userInteractionEnabled);
    EXPECT_FALSE(std::dynamic_pointer_cast<CloudFile>(fileCell)->title->enabled);
    ASSERT_TRUE(driver.tapRow(0, 1));
    EXPECT_FALSE(alertView()) << "no download question in upload mode";

    root->counter = 1;
    ASSERT_TRUE(driver.tapRow(0, 0));
    auto sub = top();
    ASSERT_NE(sub, root);
    ASSERT_TRUE(until([&] { return sub->folder.has_value(); }));
    EXPECT_EQ(sub->folderID, folder);
    EXPECT_EQ(sub->navigationItem().title, "Inbox");
    EXPECT_TRUE(sub->uploadItem->enabled);
    sub->arrFilesToUpload.push_back("/elsewhere");
    EXPECT_EQ(root->arrFilesToUpload, uploads) << "each screen has its own list";
    EXPECT_TRUE(sub->navigationItem().leftBarButtonItems.empty()) << "Cancel only on the first screen";
    ASSERT_TRUE(driver.back());
    EXPECT_EQ(root->counter, 0);
}

TEST_F(BOXSampleFolderViewControllerTest,
       YesDownloadsTheAskedFileEvenAfterANewListingAndICloudGetsOnlySuccesses) {
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    fake.store().createItem("0", "b.mp3", "file", "bee bytes");
    fake.store().createItem("0", "c.mp3", "file", "sea bytes");
    auto screen = present("0");
    ASSERT_TRUE(driver.tapRow(0, rowNamed(*screen, "b.mp3")));
    ASSERT_TRUE(alertView());
    EXPECT_EQ(alertView()->message, "Download b.mp3");
    // A listing replaces the rows while the question is up.
    fake.store().createItem("0", "a.mp3", "file", "ay bytes");
    screen->retrieveItems();
    ASSERT_TRUE(until([&] { return screen->items.size() == 3; }));
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(
        until([&] { return !fileText(TestDataFolderEnvironment::home() + "/iCloud/b.mp3").empty(); }));
    EXPECT_EQ(fileText(documents() + "/b.mp3"), "bee bytes");
    EXPECT_FALSE(screen->tableView->tableHeaderView) << "the progress strip goes after a success";

    // Again: the taken name is kept and the download takes the next free one.
    ASSERT_TRUE(driver.tapRow(0, rowNamed(*screen, "b.mp3")));
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(
        until([&] { return !fileText(TestDataFolderEnvironment::home() + "/iCloud/b 1.mp3").empty(); }));
    EXPECT_EQ(fileText(documents() + "/b 1.mp3"), "bee bytes");
    EXPECT_EQ(fileText(documents() + "/b.mp3"), "bee bytes");

    // A failed download: the strip stays, nothing is written, iCloud gets nothing, an alert says why.
    ASSERT_TRUE(driver.tapRow(0, rowNamed(*screen, "c.mp3")));
    fake.store().removeFile(screen->items[static_cast<std::size_t>(rowNamed(*screen, "c.mp3"))].modelID);
    // Where downloads and their iCloud copies land (the launched home screen writes its own files meanwhile).
    const auto downloadFolders = [this] {
        return std::pair{filesBelow(documents()), filesBelow(TestDataFolderEnvironment::home() + "/iCloud")};
    };
    const auto before = downloadFolders();
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(until([&] { return !(appDelegate->hud() && appDelegate->hud()->isShown()); }));
    (void)DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(5));
    driver.settle();
    EXPECT_TRUE(screen->tableView->tableHeaderView);
    EXPECT_EQ(downloadFolders(), before);
    auto alert = applicationAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle, "Error");
    EXPECT_TRUE(alert->message.value_or("").starts_with("Could not download c.mp3: "))
        << alert->message.value_or("");
}

// This road's column of the landing table.
TEST_F(BOXSampleFolderViewControllerTest, EachNameLandsAsEveryRoadLandsIt) {
    for (const auto& name : landingNameTable())
        fake.store().insertItem(
            FakeBoxStore::makeItem("file", name.serverName, "0", "from " + name.serverName));
    auto screen = present("0");
    ASSERT_EQ(screen->items.size(), landingNameTable().size());
    for (const auto& name : landingNameTable()) {
        SCOPED_TRACE(name.serverName);
        const auto before = filesBelow(documents());
        ASSERT_TRUE(driver.tapRow(0, rowNamed(*screen, name.serverName)));
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
        if (name.landedAs) {
            ASSERT_TRUE(until([&] { return !fileText(documents() + "/" + *name.landedAs).empty(); }));
            EXPECT_EQ(fileText(documents() + "/" + *name.landedAs), "from " + name.serverName);
            ASSERT_TRUE(until([&] { return !(appDelegate->hud() && appDelegate->hud()->isShown()); }));
            continue;
        }
        driver.settle();
        auto alert = applicationAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message,
                  "Could not download " + name.serverName + ": it cannot be a file name in Documents");
        alert->dismissViewControllerAnimated(false);
        EXPECT_EQ(filesBelow(documents()), before);
    }
    EXPECT_FALSE(std::filesystem::exists(documents() + "/../x.mp3"));
}

TEST_F(BOXSampleFolderViewControllerTest, NoIsNothingAndHostileNamesWriteNothing) {
    // Names that name no file here (a "/" is a letter of a name: the landing table).
    for (const std::string name : {"..", ".", "..."})
        fake.store().insertItem(FakeBoxStore::makeItem("file", name, "0", "evil"));
    auto screen = present("0");
    ASSERT_EQ(screen->items.size(), 3u);
    const auto before = filesBelow(documents());
    const auto outsideBefore = filesBelow(outside.path());
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(driver.tapRow(0, row));
        ASSERT_TRUE(driver.tapAlertButton(row == 0 ? "No" : "Yes"));
        driver.settle();
        if (row == 0) continue;
        // Refused before anything is asked of the service, and told.
        auto alert = applicationAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message, "Could not download " + screen->items[static_cast<std::size_t>(row)].name +
                                      ": it cannot be a file name in Documents");
        alert->dismissViewControllerAnimated(false);
    }
    RunLoop::main().runUntil([] { return false; }, 0.3);
    driver.settle();
    EXPECT_EQ(filesBelow(documents()), before);
    EXPECT_EQ(filesBelow(outside.path()), outsideBefore);
}

TEST_F(BOXSampleFolderViewControllerTest, NewFolderAsksForANameAndCreatesIt) {
    auto screen = present("0");
    ASSERT_TRUE(driver.tap("Add Folder"));
    ASSERT_TRUE(alertView());
    EXPECT_EQ(alertView()->title, "Add Folder");
    const auto requests = fake.apiServer().requestCount();
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(alertView());
    EXPECT_EQ(alertView()->title, "Add Folder");
    EXPECT_EQ(alertView()->message, "Enter Folder Name");
    ASSERT_TRUE(driver.tapAlertButton("Ok"));
    EXPECT_EQ(fake.apiServer().requestCount(), requests) << "nothing is sent";

    ASSERT_TRUE(driver.tap("Add Folder"));
    alertView()->textFieldAtIndex(0)->text = "Memos";
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(until([&] { return screen->items.size() == 1; }));
    EXPECT_EQ(screen->items[0].name, "Memos");
    EXPECT_TRUE(screen->items[0].isFolder());
}

TEST_F(BOXSampleFolderViewControllerTest, SwipeDeleteDeletesAfterTheQuestion) {
    const std::string folder = fake.store().createItem("0", "Old", "folder").item->id;
    fake.store().createItem(folder, "inside.mp3", "file", "x");
    fake.store().createItem("0", "keep.mp3", "file", "y");
    auto screen = present("0");
    ASSERT_TRUE(driver.swipeRow(0, 0));
    ASSERT_TRUE(driver.chooseMenuItem("Delete") || driver.tap("Delete"));
    ASSERT_TRUE(alertView());
    EXPECT_EQ(alertView()->message, "This will delete \nOld\nAre you sure you wish to continue ?");
    ASSERT_TRUE(driver.tapAlertButton("Delete"));
    ASSERT_TRUE(until([&] { return screen->items.size() == 1; }));
    EXPECT_EQ(screen->items[0].name, "keep.mp3");
    EXPECT_FALSE(fake.store().item(folder));
}

TEST_F(BOXSampleFolderViewControllerTest, StopAlwaysClosesAndCancelShowsOnlyOnTheFirstScreen) {
    for (const bool first : {false, true}) {
        auto screen = present("0", {}, first);
        EXPECT_EQ(screen->navigationItem().leftBarButtonItems.size(), first ? 1u : 0u);
        EXPECT_FALSE(screen->uploadItem->enabled);
        ASSERT_TRUE(driver.tap("Stop"));
        EXPECT_TRUE(until([&] { return presenter->presentedViewController() == nullptr; }));
    }
}

TEST_F(BOXSampleFolderViewControllerTest, LogoutWithoutADelegateSignsOutThroughTheKitAndCloses) {
    const std::string token = *client->accessToken();
    present("0");
    ASSERT_TRUE(driver.tap("Logout"));
    ASSERT_TRUE(until([&] { return presenter->presentedViewController() == nullptr; }));
    EXPECT_TRUE(BOXContentClient::users().empty());
    EXPECT_EQ(fileText(TestDataFolderEnvironment::home() + "/Preferences.json").find(token),
              std::string::npos);
    for (const auto& line : console.lines())
        EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST_F(BOXSampleFolderViewControllerTest, ListingErrorsAreShownOnceAndARevokedSignInLogsOut) {
    fake.apiServer().answerNextRequestsWith(2, 500, R"({"message":"Internal Server Error"})");
    auto screen = present("0");
    ASSERT_TRUE(until([&] { return fake.apiServer().requestCount() >= 2 && alertView() != nullptr; }));
    driver.settle();
    EXPECT_EQ(alertView()->title, "Error");
    EXPECT_EQ(alertView()->message, "Internal Server Error (HTTP 500)");
    ASSERT_TRUE(driver.tapAlertButton("Ok"));
    EXPECT_FALSE(alertView()) << "the folder's information and its listing failed together: one alert";

    // The service no longer takes the refresh token: the kit forgets the account and the screen logs out.
    const auto stored = BOXAccountStore::account(client->user()->modelID);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(fake.store().revoke(stored->refreshToken));
    fake.store().expireAccessTokens();
    screen->retrieveItems();
    ASSERT_TRUE(until([&] { return alertView() != nullptr; }));
    EXPECT_EQ(alertView()->message, "Box refused the sign-in: invalid_grant");
    EXPECT_TRUE(until([&] { return presenter->presentedViewController() == nullptr; }));
    EXPECT_TRUE(BOXContentClient::users().empty());
}

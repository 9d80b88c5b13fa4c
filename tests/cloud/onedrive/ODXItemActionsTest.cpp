#include "ODXBrowserTestSupport.h"

#include "cloud/onedrive/ODXActionController.h"
#include "platform/foundation/RunLoop.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Names = std::vector<std::string>;
using Json = nlohmann::json;

class ODXItemActionsTest : public ODXBrowserTest {
  protected:
    void SetUp() override {
        ODXBrowserTest::SetUp();
        service->storeEarlierSignIn();
    }

    std::shared_ptr<ODXItemCollectionViewController> showListed(std::size_t rows) {
        auto browser = showRoot();
        EXPECT_TRUE(untilRows(rows));
        return browser;
    }
    void chooseFolderAction(const std::string& action) {
        ASSERT_TRUE(driver.tap("onedrive.actionsButton"));
        ASSERT_EQ(alertTitle(), "Folder Actions!");
        ASSERT_TRUE(driver.tapAlertButton(action));
        driver.settle();
    }
    void chooseItemAction(const std::string& action) {
        ASSERT_TRUE(driver.tap("onedrive.actionsButton"));
        ASSERT_EQ(alertTitle(), "Item Actions!");
        ASSERT_TRUE(driver.tapAlertButton(action));
        driver.settle();
    }
    // Turns the selection on and selects the rows (their download prompts answered "No").
    void select(const std::vector<int>& rows) {
        chooseFolderAction("Select Stuff");
        for (int row : rows) {
            ASSERT_TRUE(driver.tapRow(0, row));
            ASSERT_TRUE(driver.tapAlertButton("No"));
        }
    }
    // The last request of that method (listings of the folders opened may still come in between).
    RecordedRequest lastGraphRequest(const std::string& method) {
        const auto requests = fake().graphServer().requests();
        for (auto request = requests.rbegin(); request != requests.rend(); ++request)
            if (request->method == method) return *request;
        return {};
    }
};

TEST_F(ODXItemActionsTest, SharingTheFolderShowsTheLinksWebAddress) {
    const std::string music = fake().addFolder("root", "Music");
    showListed(1);
    openFolder("Music");
    chooseFolderAction("Share Music");
    ASSERT_EQ(alertTitle(), "What Kind of Link?");
    ASSERT_TRUE(driver.tapAlertButton("View Only"));
    ASSERT_TRUE(untilAlert(" Music sharing link"));
    EXPECT_EQ(alertMessage(), fake().downloadServer().baseURL() + "/share/view/" + music);
    EXPECT_EQ(Json::parse(lastGraphRequest("POST").body), (Json{{"type", "view"}}));
}

TEST_F(ODXItemActionsTest, AnEmptyFolderNameIsSentAndTheRefusalIsABadRequest) {
    showListed(0);
    ASSERT_TRUE(driver.tap("onedrive.newFolderButton"));
    ASSERT_EQ(alertTitle(), "Create New Folder");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(untilAlert("Oops, we sent a bad request!"));
    const auto requests = fake().graphServer().requests();
    const auto creation = std::find_if(requests.begin(), requests.end(), [](const RecordedRequest& request) {
        return request.method == "POST";
    });
    ASSERT_NE(creation, requests.end());
    EXPECT_EQ(Json::parse(creation->body)["name"], "");
}

TEST_F(ODXItemActionsTest, ANewFolderOfATakenNameGetsTheServicesNameAndARow) {
    fake().addFolder("root", "Recordings");
    showListed(1);
    chooseFolderAction("New Folder");
    typeIntoPrompt("Recordings");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(untilRows(2));
    EXPECT_EQ(rowTitles(), (Names{"Recordings", "Recordings 1"}));
}

TEST_F(ODXItemActionsTest, DeletingTheFolderAsksThenPopsItsScreen) {
    const std::string music = fake().addFolder("root", "Music");
    const std::string tag = fake().entry(music)->eTag;
    auto root = showListed(1);
    openFolder("Music");
    chooseFolderAction("Delete");
    EXPECT_EQ(alertTitle(), "Are you sure you want to delete Music");
    EXPECT_EQ(alertMessage(), "This action is final");
    ASSERT_TRUE(driver.tapAlertButton("Delete"));
    ASSERT_TRUE(until([&] { return topBrowser() == root; }));
    EXPECT_FALSE(fake().entry(music));
    EXPECT_EQ(lastGraphRequest("DELETE").header("If-Match"), tag);
}

TEST_F(ODXItemActionsTest, MoveCopyAndRenameNeedExactlyOneSelectedItem) {
    fake().addFile("root", "a.mp3", "a");
    fake().addFile("root", "b.mp3", "b");
    showListed(2);
    struct Case {
        std::string action;
        std::vector<int> rows;
        std::string refusal; // "" when the prompt opens
        std::string message;
    };
    for (const auto& testCase :
         {Case{"Move", {}, "Don't do that", "You can't move multiple items"},
          Case{"Move", {0, 1}, "Don't do that", "You can't move multiple items"}, Case{"Move", {0}, "", ""},
          Case{"Copy", {}, "Don't do that", "You can't copy multiple items"},
          Case{"Copy", {0, 1}, "Don't do that", "You can't copy multiple items"}, Case{"Copy", {1}, "", ""},
          Case{"Rename", {}, "Don't do that", ""}, Case{"Rename", {0, 1}, "Don't do that", ""},
          Case{"Rename", {1}, "", ""}}) {
        SCOPED_TRACE(testCase.action + " " + std::to_string(testCase.rows.size()));
        const std::size_t requestsBefore = fake().graphServer().requestCount();
        select(testCase.rows);
        chooseItemAction(testCase.action);
        if (testCase.refusal.empty()) {
            EXPECT_NE(alertTitle().find(testCase.action == "Move" ? "Move Item" : testCase.action),
                      std::string::npos);
            ASSERT_TRUE(driver.tapAlertButton("Cancel"));
        } else {
            ASSERT_TRUE(untilAlert(testCase.refusal));
            EXPECT_EQ(alertMessage(), testCase.message);
            ASSERT_TRUE(driver.tapAlertButton("OK"));
        }
        chooseItemAction("Stop Selecting");
        EXPECT_FALSE(topBrowser()->selection);
        EXPECT_EQ(fake().graphServer().requestCount(), requestsBefore);
    }
}

TEST_F(ODXItemActionsTest, AMovedItemLeavesTheListAndTheReportNamesItsNewPlace) {
    const std::string music = fake().addFolder("root", "Music");
    fake().addFolder(music, "Old");
    const std::string take = fake().addFile("root", "take.mp3", "x");
    showListed(2);
    select({1});
    chooseItemAction("Move");
    EXPECT_EQ(alertTitle(), "Move Item");
    typeIntoPrompt("Music/Old");
    ASSERT_TRUE(driver.tapAlertButton("Move"));
    ASSERT_TRUE(untilAlert("take.mp3 now at /drive/root:/Music/Old"));
    EXPECT_EQ(alertMessage(), "Nice!");
    EXPECT_EQ(rowTitles(), Names{"Music"});
    EXPECT_EQ(Json::parse(lastGraphRequest("PATCH").body),
              (Json{{"parentReference", {{"path", "/drive/root:/Music/Old"}}}}));
    EXPECT_EQ(fake().entry(take)->parentID, fake().childNamed(music, "Old")->id);
}

TEST_F(ODXItemActionsTest, ACopyStillRunningShowsNothing) {
    fake().addFolder("root", "Backup");
    fake().addFile("root", "take.mp3", "x");
    showListed(2);
    select({1});
    chooseItemAction("Copy");
    EXPECT_EQ(alertTitle(), " Copy take.mp3");
    typeIntoPrompt("Backup");
    ASSERT_TRUE(driver.tapAlertButton("Copy"));
    ASSERT_TRUE(until([&] { return lastGraphRequest("POST").target.ends_with("/copy"); }));
    time.advance(1);
    driver.settle();
    EXPECT_EQ(alertTitle(), "");
    EXPECT_EQ(rowTitles().size(), 2u);
    EXPECT_TRUE(fake().childNamed(fake().childNamed("root", "Backup")->id, "take.mp3"));
}

TEST_F(ODXItemActionsTest, ARenameReportsBothNamesAndTheRowKeepsTheOldOneUntilListedAgain) {
    fake().addFile("root", "take.mp3", "x");
    showListed(1);
    select({0});
    chooseItemAction("Rename");
    EXPECT_EQ(alertTitle(), " Rename take.mp3");
    typeIntoPrompt("better.mp3");
    ASSERT_TRUE(driver.tapAlertButton("Rename"));
    ASSERT_TRUE(untilAlert("take.mp3 renamed to better.mp3"));
    EXPECT_EQ(Json::parse(lastGraphRequest("PATCH").body), (Json{{"name", "better.mp3"}}));
    EXPECT_EQ(rowTitles(), Names{"take.mp3"});
}

TEST_F(ODXItemActionsTest, ATextFileUploadSendsTheNameWithTheTextExtension) {
    const std::string folder = fake().addFolder("root", "Notes");
    TemporaryFolder local;
    auto browser = showListed(1);
    ODItem parent;
    parent.id = folder;
    struct Case {
        std::string file;
        std::string sentAs;
    };
    for (const auto& testCase :
         {Case{"take.m4a", "take.txt"}, Case{"README", "README.txt"}, Case{"a%20b.txt", "a b.txt"}}) {
        SCOPED_TRACE(testCase.file);
        writeTextFile(local.file(testCase.file), "text");
        std::atomic<bool> done = false;
        ODXActionController::uploadNewFileWithParent(
            parent, browser->client, browser, URL::fileURLWithPath(local.file(testCase.file)),
            [&](std::optional<ODItem>, std::optional<ODError>) { done = true; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 20));
        EXPECT_TRUE(fake().childNamed(folder, testCase.sentAs));
    }
}

TEST_F(ODXItemActionsTest, UploadTextFileUploadsAnEmptyTextFileOfTheTypedNameAndListsIt) {
    showListed(0);
    chooseFolderAction("Upload Text File");
    EXPECT_EQ(alertTitle(), "Create New Text file");
    typeIntoPrompt("notes");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(untilRows(1));
    EXPECT_EQ(rowTitles(), Names{"notes.txt"});
    EXPECT_EQ(fake().childNamed("root", "notes.txt")->content, "");
}

TEST_F(ODXItemActionsTest, ReplacingContentIsConditionalOnTheContentTag) {
    const std::string id = fake().addFile("root", "take.txt", "old");
    auto browser = showListed(1);
    TemporaryFolder local;
    writeTextFile(local.file("new.txt"), "new");
    auto item = browser->items.at(id);
    for (const bool current : {false, true}) {
        std::atomic<bool> done = false;
        std::optional<ODError> failure;
        item.cTag = current ? fake().entry(id)->cTag : "\"c:{stale},1\"";
        ODXActionController::updateFileContent(item, browser, browser->client,
                                               URL::fileURLWithPath(local.file("new.txt")),
                                               [&](std::optional<ODItem>, std::optional<ODError> error) {
                                                   failure = error;
                                                   done = true;
                                               });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 20));
        EXPECT_EQ(lastGraphRequest("PUT").header("If-Match"), *item.cTag);
        EXPECT_EQ(failure.has_value(), !current);
        EXPECT_EQ(fake().entry(id)->content, current ? "new" : "old");
    }
}

} // namespace

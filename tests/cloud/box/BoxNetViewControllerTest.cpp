/*
 * Drives the Box folder browser screen against a fake Box service and checks its listing, its
 * table layout, its sign-in states and its handling of failing or hostile listings. Each test
 * signs in against the fake store, or leaves it signed out, then opens a BoxNetViewController
 * through the BoxBrowserTest fixture. It reads the result back from the controller's arrays, its
 * table, the rendered screen text, the console lines and the keychain. Fetches run inside
 * untilHudCycle, and the checks after it read the state the finished fetch left behind.
 */
#include "BoxBrowserTestSupport.h"

#include "cloud/box/BoxAuthManager.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "shared/cloudCell.h"
#include "support/RefusedKeychain.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace {

// Adds two helpers on top of the shared browser fixture: one reaches a screen's table and one
// reads a typed cell, so the tests can inspect layout directly.
class BoxNetViewControllerTest : public BoxBrowserTest {
  protected:
    // The screen holds its table through a weak pointer, and locking it gives a shared pointer
    // that stays valid for the rest of the test.
    std::shared_ptr<UITableView> table(const std::shared_ptr<BoxNetViewController>& screen) {
        return screen->tableView.lock();
    }
    std::shared_ptr<cloudCell> cell(const std::shared_ptr<BoxNetViewController>& screen, int section,
                                    int row) {
        // IndexPath takes the row first and the section second. The cast yields null when the row
        // is not a cloudCell, which is why callers assert on the result before using it.
        return std::dynamic_pointer_cast<cloudCell>(driver->readRow(*table(screen), IndexPath{row, section}));
    }
    // Every file below the data folder with its size, for "nothing written" checks; the settings and
    // records the home screen keeps beside do not count.
    std::map<std::string, std::uintmax_t> dataFolderFiles() const {
        // These are matched by bare file name at any depth, so they are skipped wherever they sit
        // under the folder.
        static const std::set<std::string> kept{"Preferences.json", "Permissions.json", "Events.log"};
        std::map<std::string, std::uintmax_t> files;
        // The result is keyed by full path and holds sizes, so a new file and a grown file both
        // make two snapshots compare unequal.
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(TestDataFolderEnvironment::home()))
            if (entry.is_regular_file() && !kept.count(entry.path().filename().string()))
                files[entry.path().string()] = entry.file_size();
        return files;
    }
};

// Signed out, the screen shows only the Login bar button. It shows no "No Files" placeholder,
// sends no request to either server and prints no sign-in address.
TEST_F(BoxNetViewControllerTest, SignedOutShowsLoginAndAnEmptyTableAndSendsNothing) {
    auto screen = open();
    const std::string text = screenText();
    EXPECT_NE(text.find("[Login] (box.login)"), std::string::npos) << text;
    EXPECT_EQ(text.find("No Files"), std::string::npos) << text;
    EXPECT_EQ(fake.apiServer().requestCount(), 0u);
    EXPECT_EQ(fake.accountServer().requestCount(), 0u);
    EXPECT_FALSE(printedSignInAddress(console));
}

// Three root items of types file, folder and web_link: only the "file" type lands in arrFiles, and
// the web link joins the folder in arrFolders.
TEST_F(BoxNetViewControllerTest, ListingSplitsFilesFromEverythingElseWithHeadersAndTitles) {
    signIn();
    fake.store().createItem("0", "Report.PDF", "file", "pdf bytes");
    fake.store().createItem("0", "music", "folder");
    fake.store().createItem("0", "Site", "web_link");
    auto screen = open();
    ASSERT_EQ(screen->arrFiles.size(), 1u);
    ASSERT_EQ(screen->arrFolders.size(), 2u);
    EXPECT_EQ(screen->arrFolders[0].name, "music");
    EXPECT_EQ(screen->arrFolders[1].name, "Site");

    // Folders take section 0 and files take section 1, each titled, with a 35-point header.
    auto& list = *table(screen);
    EXPECT_EQ(list.numberOfSections(), 2);
    EXPECT_EQ(list.headerTitleForSection(0), "Folders");
    EXPECT_EQ(list.headerTitleForSection(1), "Files");
    EXPECT_EQ(list.heightForHeaderInSection(0), 35);
    // The title drops the extension, so "Report.PDF" shows as "Report". The uppercase extension
    // still picks the pdf icon, and the full name is kept as the accessibility label.
    auto report = cell(screen, 1, 0);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->titleLabel.lock()->text, "Report");
    EXPECT_EQ(report->iconImageView.lock()->image->name(), "cloud_pdf");
    EXPECT_EQ(report->bgImageView.lock()->accessibilityLabel, "Report.PDF");
    auto folder = cell(screen, 0, 0);
    EXPECT_EQ(folder->titleLabel.lock()->text, "music");
    EXPECT_TRUE(folder->subtitleLabel.lock()->hidden);
    EXPECT_EQ(folder->iconImageView.lock()->image->name(), "imgFolderIcon");
    EXPECT_EQ(folder->accessoryType, UITableViewCellAccessoryType::disclosureIndicator);
    EXPECT_EQ(list.backgroundView, nullptr);
}

// When a folder holds only files, section 0 has no title but keeps its 35-point header height, and
// a folder with no items shows the "No Files" empty text instead.
TEST_F(BoxNetViewControllerTest, FilesOnlyKeepTheHeaderSpaceWithoutTitleAndAnEmptyFolderSaysNoFiles) {
    signIn();
    const auto empty = fake.store().createItem("0", "Empty", "folder").item->id;
    const auto filesOnly = fake.store().createItem("0", "Files only", "folder").item->id;
    fake.store().createItem(filesOnly, "a.txt", "file", "a");
    auto screen = open(filesOnly);
    EXPECT_FALSE(table(screen)->headerTitleForSection(0));
    EXPECT_EQ(table(screen)->heightForHeaderInSection(0), 35);

    // A second screen is opened on the empty folder and its rendered text is checked for the
    // empty-state wording.
    open(empty);
    EXPECT_NE(screenText().find("empty: \"No Files\""), std::string::npos) << screenText();
}

// One size/text pair for the size formatter. A missing size must give an empty string.
struct SizeCase {
    std::optional<float> size;
    const char* text;
};

TEST_F(BoxNetViewControllerTest, SizeTextIsKilobytesBelowOneMegabyte) {
    for (const auto& [size, text] :
         {SizeCase{std::nullopt, ""}, SizeCase{0.0f, "0.0 KB"}, SizeCase{1048575.0f, "1024.0 KB"},
          SizeCase{1048576.0f, "1.0 MB"}, SizeCase{1536.0f, "1.5 KB"}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(BoxNetViewController::sizeText(size), text);
    }
}

// Tapping a folder row pushes a new controller for that folder. The new one carries the upload
// mode and the same recording list, and lists the folder on arrival, which is why the tap runs
// inside a HUD cycle.
TEST_F(BoxNetViewControllerTest, TappedFolderPushesItsScreenWithTheHandOver) {
    signIn();
    const auto music = fake.store().createItem("0", "music", "folder").item->id;
    fake.store().createItem(music, "song.mp3", "file", "la");
    UploadList files{recording("take.mp3", "mp3")};
    auto screen = open("0", true, files);
    ASSERT_TRUE(untilHudCycle([&] { ASSERT_TRUE(driver->tapRow(0, 0)); }));
    auto pushed =
        std::dynamic_pointer_cast<BoxNetViewController>(screen->navigationController()->topViewController());
    ASSERT_TRUE(pushed);
    EXPECT_NE(pushed, screen);
    // The pushed title is shown capitalised, so "music" appears as "Music".
    EXPECT_EQ(pushed->navigationItem().title, "Music");
    EXPECT_EQ(pushed->folderId, music);
    EXPECT_TRUE(pushed->isUploadFiles);
    EXPECT_EQ(pushed->arrUploadFiles, files);
    ASSERT_EQ(pushed->arrFiles.size(), 1u);
    EXPECT_EQ(pushed->arrFiles[0].name, "song.mp3");
}

// Two failure shapes follow, a 500 status and a 200 with malformed JSON. After each one the
// earlier row must still be there and the HUD must be hidden.
TEST_F(BoxNetViewControllerTest, FailedListingKeepsTheRowsAndHidesTheHud) {
    signIn();
    fake.store().createItem("0", "a.txt", "file", "a");
    auto screen = open();
    ASSERT_EQ(screen->arrFiles.size(), 1u);
    for (const auto& [status, body] : {std::pair<int, std::string>{500, "{}"}, {200, "{not json"}}) {
        fake.answerNextAPIRequestsWith(1, status, body);
        ASSERT_TRUE(untilHudCycle([&] { screen->fetchFolderItems(); }));
        EXPECT_EQ(screen->arrFiles.size(), 1u);
        EXPECT_NE(screenText().find("a"), std::string::npos);
    }
    EXPECT_FALSE(hudShown());
}

// Only the access token is removed, so the fetch first renews through the refresh token. The
// stored refresh token then differs from the one issued at sign-in.
TEST_F(BoxNetViewControllerTest, RefreshTokenAloneIsRenewedThenTheFolderIsListed) {
    const auto pair = signIn();
    Keychain::shared().removeAccount("box_access_token");
    fake.store().createItem("0", "a.txt", "file", "a");
    auto screen = open();
    ASSERT_TRUE(untilHudCycle([&] { screen->fetchFolderItems(); }));
    EXPECT_EQ(screen->arrFiles.size(), 1u);
    EXPECT_TRUE(BoxAuthManager::storedAccessToken());
    EXPECT_NE(BoxAuthManager::storedRefreshToken(), pair.refreshToken);
}

// A revoked sign-in, met by the listing's renewal or by the renewal before it: the tokens are gone and the
// screen shows itself signed out, with its "Login".
TEST_F(BoxNetViewControllerTest, ARevokedSignInShowsTheScreenSignedOut) {
    // Both passes share one console, so only the lines written after this pass's starting count
    // are searched for the warning.
    fake.store().createItem("0", "a.txt", "file", "a");
    // With the access token kept, the renewal is forced by the listing once the tokens expire;
    // without it, the renewal runs before the listing starts.
    for (const bool accessTokenStored : {true, false}) {
        SCOPED_TRACE(accessTokenStored);
        const auto linesBefore = console.lines().size();
        const auto pair = signIn();
        if (!accessTokenStored) Keychain::shared().removeAccount("box_access_token");
        auto screen = open();
        // Revoking the refresh token and expiring every access token makes every renewal fail.
        ASSERT_TRUE(fake.store().revoke(pair.refreshToken));
        fake.store().expireAccessTokens();
        ASSERT_TRUE(untilHudCycle([&] { screen->fetchFolderItems(); }));
        EXPECT_FALSE(BoxAuthManager::storedAccessToken());
        EXPECT_FALSE(BoxAuthManager::storedRefreshToken());
        const auto lines = console.lines();
        EXPECT_TRUE(std::any_of(
            lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), lines.end(),
            [](const std::string& line) { return line.find("⚠️ Login required") != std::string::npos; }));
        const std::string text = screenText();
        EXPECT_NE(text.find("[Login] (box.login)"), std::string::npos) << text;
        EXPECT_TRUE(screen->arrFiles.empty());
    }
}

// With no tokens stored, a fetch opens the web sign-in. The test follows the printed address to
// get the callback URL and hands that URL to the waiting session, and the listing then completes.
TEST_F(BoxNetViewControllerTest, NothingStoredSignsInThroughTheSheetThenLists) {
    fake.store().createItem("0", "a.txt", "file", "a");
    auto screen = open();
    // A different HUD object after sign-in shows that the listing that follows put up its own HUD.
    const auto before = application->hud();
    screen->fetchFolderItems();
    ASSERT_TRUE(until([&] { return printedSignInAddress(console).has_value(); }));
    const std::string callback = browseSignInAddress(*printedSignInAddress(console));
    ASSERT_FALSE(callback.empty());
    EXPECT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(callback)));
    ASSERT_TRUE(
        until([&] { return application->hud() != before && !hudShown() && !screen->arrFiles.empty(); }));
    EXPECT_EQ(screen->arrFiles.size(), 1u);
    EXPECT_NE(screenText().find("[Login]"), std::string::npos) << "this road does not rebuild the bar";
}

TEST_F(BoxNetViewControllerTest, CancelledSignInLogsLoginRequiredAndHidesTheHud) {
    auto screen = open();
    ASSERT_TRUE(untilHudCycle([&] {
        screen->fetchFolderItems();
        // Settling lets the sign-in session start waiting before it is cancelled, otherwise there
        // would be nothing to cancel.
        driver->settle();
        ASSERT_TRUE(ASWebAuthenticationSession::cancelWaitingSession());
    }));
    EXPECT_TRUE(console.contains("⚠️ Login required"));
    EXPECT_FALSE(hudShown());
}

// Signing in through the bar's Login button replaces Login with the menu button. The fetch-driven
// sign-in path above leaves the bar unchanged.
TEST_F(BoxNetViewControllerTest, BarLoginSignsInRebuildsTheBarAndLists) {
    fake.store().createItem("0", "a.txt", "file", "a");
    auto screen = open();
    ASSERT_TRUE(driver->tap("box.login"));
    ASSERT_TRUE(until([&] { return printedSignInAddress(console).has_value(); }));
    EXPECT_TRUE(ASWebAuthenticationSession::handleOpenedURL(
        URL::URLWithString(browseSignInAddress(*printedSignInAddress(console)))));
    ASSERT_TRUE(until([&] { return !screen->arrFiles.empty() && !hudShown(); }));
    const std::string text = screenText();
    EXPECT_NE(text.find("(box.menu)"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Login]"), std::string::npos) << text;
}

// When keychain saves are refused, the sign-in ends in an alert and a "Login failed" log line, and
// the screen stays signed out with Login shown.
TEST_F(BoxNetViewControllerTest, ASignInTheKeychainCannotKeepIsToldInAnAlert) {
    refuseKeychainSaves();
    auto screen = open();
    ASSERT_TRUE(driver->tap("box.login"));
    ASSERT_TRUE(until([&] { return printedSignInAddress(console).has_value(); }));
    EXPECT_TRUE(ASWebAuthenticationSession::handleOpenedURL(
        URL::URLWithString(browseSignInAddress(*printedSignInAddress(console)))));
    ASSERT_TRUE(until([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->alertTitle, "Sign-in Not Saved");
    EXPECT_EQ(driver->alert()->message, "Your Box sign-in could not be saved in the keychain, so you will be "
                                        "asked to sign in again.");
    EXPECT_TRUE(console.contains("⚠️ Login failed"));
    EXPECT_NE(screenText().find("[Login]"), std::string::npos) << "no half-kept sign-in";
}

// Forty rows give the table room to scroll. At offset 200 the large titles are off, and back at 0
// they are on again.
TEST_F(BoxNetViewControllerTest, LargeTitlesOnlyNearTheTop) {
    signIn();
    for (int index = 0; index < 40; ++index)
        fake.store().createItem("0", "file " + std::to_string(index) + ".txt", "file", "x");
    auto screen = open();
    auto bar = screen->navigationController()->navigationBar();
    table(screen)->scrollToOffset(200);
    EXPECT_FALSE(bar->prefersLargeTitles);
    table(screen)->scrollToOffset(0);
    EXPECT_TRUE(bar->prefersLargeTitles);
}

TEST_F(BoxNetViewControllerTest, HostileListingsAreShownEscapedAndWriteNothing) {
    signIn();
    // The snapshot is taken before the screen opens, so opening, listing and the failed fetch are
    // all covered by the final comparison.
    const auto before = dataFolderFiles();
    auto screen = open();
    nlohmann::json entries = nlohmann::json::array();
    const std::vector<std::string> names{
        "a/b.pdf", "..", "../x.pdf", "esc\x1b[2Jname.txt", "two\nlines.txt", std::string(300, 'n') + ".pdf"};
    // Entries alternate by index parity: even indexes are files and odd ones are folders, so "..",
    // the escape-code name and the 300-character name arrive as folders.
    for (std::size_t index = 0; index < names.size(); ++index)
        entries.push_back({{"type", index % 2 ? "folder" : "file"},
                           {"id", std::to_string(100 + index)},
                           {"name", names[index]}});
    fake.answerNextAPIRequestsWith(1, 200, folderItemsBody(entries));
    ASSERT_TRUE(untilHudCycle([&] { screen->fetchFolderItems(); }));
    ASSERT_EQ(screen->arrFiles.size() + screen->arrFolders.size(), names.size());
    const std::string text = screenText();
    // Control characters never reach the screen raw: ESC is shown as \e and a newline as \n.
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("esc\\e[2Jname"), std::string::npos) << text;
    EXPECT_NE(text.find("two\\nlines"), std::string::npos) << text;

    nlohmann::json many = nlohmann::json::array();
    // A listing of 20000 entries is kept in full, and the screen text reports the total as "of
    // 20000".
    for (int index = 0; index < 20000; ++index)
        many.push_back({{"type", "file"},
                        {"id", std::to_string(1000 + index)},
                        {"name", "f" + std::to_string(index) + ".txt"}});
    fake.answerNextAPIRequestsWith(1, 200, folderItemsBody(many));
    ASSERT_TRUE(untilHudCycle([&] { screen->fetchFolderItems(); }));
    EXPECT_EQ(screen->arrFiles.size(), 20000u);
    EXPECT_NE(screenText().find("of 20000"), std::string::npos);

    // A body cut off mid-object fails to parse, and the previous 20000-entry listing must stay in
    // place.
    fake.answerNextAPIRequestsWith(1, 200, "{\"entries\": [ {\"type\": ");
    ASSERT_TRUE(untilHudCycle([&] { screen->fetchFolderItems(); }));
    EXPECT_EQ(screen->arrFiles.size(), 20000u) << "the listing is kept on failure";
    EXPECT_EQ(dataFolderFiles(), before);
}

// After signing in through the sheet and listing twice, the console shows only "[hidden]" for the
// token. Neither the stored access token nor the refresh token appears in the console, the
// preferences or the screen text.
TEST_F(BoxNetViewControllerTest, TokensReachNeitherPreferencesNorConsoleNorScreen) {
    fake.store().createItem("0", "a.txt", "file", "a");
    auto screen = open();
    screen->fetchFolderItems();
    ASSERT_TRUE(until([&] { return printedSignInAddress(console).has_value(); }));
    EXPECT_TRUE(ASWebAuthenticationSession::handleOpenedURL(
        URL::URLWithString(browseSignInAddress(*printedSignInAddress(console)))));
    ASSERT_TRUE(until([&] { return !screen->arrFiles.empty() && !hudShown(); }));
    ASSERT_TRUE(untilHudCycle([&] { screen->fetchFolderItems(); }));
    const auto access = BoxAuthManager::storedAccessToken();
    const auto refresh = BoxAuthManager::storedRefreshToken();
    ASSERT_TRUE(access && refresh);
    EXPECT_TRUE(console.contains("✅ You are authenticated! Token: [hidden]"));
    for (const auto& text : {consoleText(), preferencesText(), screenText()}) {
        EXPECT_EQ(text.find(*access), std::string::npos);
        EXPECT_EQ(text.find(*refresh), std::string::npos);
    }
}

} // namespace

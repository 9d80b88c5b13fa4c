#include "ODXBrowserTestSupport.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Every file below the folder with its contents, except those below skipped.
std::map<std::string, std::string> snapshot(const std::string& folder, const std::string& skipped) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (path.starts_with(skipped)) continue;
        files[path] = entry.is_regular_file() ? readTextFile(path) : "<folder>";
    }
    return files;
}

class ODXHostileAnswersTest : public ODXBrowserTest {
  protected:
    void SetUp() override {
        ODXBrowserTest::SetUp();
        service->storeEarlierSignIn();
    }
    // The root listed from a first page the service answers with body; returns once that is answered.
    std::shared_ptr<ODXItemCollectionViewController> showRootAnswering(const std::string& body) {
        const std::size_t before = fake().graphServer().requestCount();
        fake().graphServer().answerNextRequestsWith(1, 200, body);
        auto browser = showRoot();
        EXPECT_TRUE(until([&] { return fake().graphServer().requestCount() > before; }));
        return browser;
    }
};

TEST_F(ODXHostileAnswersTest, UnreadableListingsChangeNothing) {
    fake().addFile("root", "take.mp3", "take");
    for (const std::string& body : std::vector<std::string>{
             "{\"value\": [", "[]", "{\"value\": \"many\"}", "{\"value\": {\"id\": \"x\"}}",
             std::string(100, '[') + std::string(100, ']'), ""}) {
        SCOPED_TRACE(body.substr(0, 30));
        showRootAnswering(body);
        // Listed again from the drive: only its one file, and nothing was said about the first answer.
        ASSERT_TRUE(driver.pullToRefresh());
        ASSERT_TRUE(untilRows(1));
        EXPECT_EQ(rowTitles(), std::vector<std::string>{"take.mp3"});
        EXPECT_EQ(alertTitle(), "");
    }
}

TEST_F(ODXHostileAnswersTest, EntriesOfWrongTypesAreSkippedOrShownEmpty) {
    const Json page = {{"value",
                        {1,
                         "text",
                         Json::array(),
                         {{"id", 3}},
                         {{"name", "no id"}},
                         {{"id", "ok"}, {"name", 5}, {"size", "big"}, {"folder", "yes"}}}}};
    auto browser = showRootAnswering(page.dump());
    ASSERT_TRUE(untilRows(1));
    EXPECT_EQ(browser->itemsLookup, std::vector<std::string>{"ok"});
    EXPECT_EQ(rowTitles(), std::vector<std::string>{""});
    EXPECT_TRUE(rowSubtitle(0).ends_with("0 KB")) << rowSubtitle(0);
}

TEST_F(ODXHostileAnswersTest, TwentyThousandItemsAreListedAndALoopingLinkEndsTheListing) {
    Json page = {{"value", Json::array()}};
    for (int index = 0; index < 20000; ++index)
        page["value"].push_back(
            {{"id", "i" + std::to_string(index)}, {"name", "take" + std::to_string(index) + ".mp3"}});
    page["@odata.nextLink"] = fake().graphBaseURL() + "/me/drive/items/root/children?$expand=thumbnails";
    auto browser = showRootAnswering(page.dump());
    ASSERT_TRUE(until([&] { return browser->itemsLookup.size() == 20000; }));
    time.advance(1);
    driver.settle();
    EXPECT_EQ(fake().graphServer().requestCount(), 1u);
    EXPECT_NE(driver.screenText().find("take0.mp3"), std::string::npos);
}

TEST_F(ODXHostileAnswersTest, NamesThatCouldLeaveTheFolderAreNotWrittenAndRowsAreEscaped) {
    for (const std::string name : {"../x", "a/b", "..", "../../escaped", "\x1b[31mred\x1b[0m"})
        fake().addFile("root", name, "content of " + name);
    auto browser = showRoot();
    ASSERT_TRUE(untilRows(5));
    // Taken once signed in: the settings and the keychain are written by then.
    const std::string home = ApplicationHome::path();
    const auto before = snapshot(home, documents());
    const std::string screen = driver.screenText();
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    EXPECT_NE(screen.find("\\e[31mred\\e[0m"), std::string::npos) << screen;

    const std::string harmless = "\x1b[31mred\x1b[0m";
    // Where each lands: without control characters, a "/" as U+FF0F, never above the folder.
    const std::map<std::string, std::string> landedAs{{harmless, "[31mred[0m"},
                                                      {"../x", "\xEF\xBC\x8F"
                                                               "x"},
                                                      {"a/b", "a\xEF\xBC\x8F"
                                                              "b"},
                                                      {"../../escaped", "\xEF\xBC\x8F..\xEF\xBC\x8F"
                                                                        "escaped"}};
    for (int row = 0; row < 5; ++row) {
        const std::string name = rowTitles()[static_cast<std::size_t>(row)];
        SCOPED_TRACE(name);
        const std::size_t downloads = fake().downloadServer().requestCount();
        ASSERT_TRUE(driver.tapRow(0, row));
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
        if (const auto landed = landedAs.find(name); landed != landedAs.end()) {
            ASSERT_TRUE(until([&] {
                return std::filesystem::exists(documents() + "/" + landed->second) && alertTitle().empty();
            }));
            EXPECT_EQ(readTextFile(documents() + "/" + landed->second), "content of " + name);
            continue;
        }
        ASSERT_TRUE(until([&] { return fake().downloadServer().requestCount() > downloads; }));
        ASSERT_TRUE(untilAlert("Uh oh, an error occurred!"));
        ASSERT_TRUE(driver.tapAlertButton("OK"));
    }
    EXPECT_EQ(snapshot(home, documents()), before);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home).parent_path() / "escaped"));
}

TEST_F(ODXHostileAnswersTest, NoTokenReachesTheSettingsTheConsoleOrTheScreen) {
    // A sign-in through the sheet, a listing, a renewal, a download and an upload.
    ASSERT_TRUE(Keychain::shared().removeAccount(std::string(ODClient::refreshTokenAccount)));
    const std::string music = fake().addFolder("root", "Music");
    fake().addFile("root", "take.mp3", "take");
    writeTextFile(documents() + "/up.mp3", "up");
    showRoot(std::make_shared<UploadList>(
        UploadList{std::make_shared<File>(URL::fileURLWithPath(documents() + "/up.mp3"))}));
    ASSERT_TRUE(until([&] { return signInAddressIn(console.lines()).has_value(); }));
    std::string screens = driver.screenText();
    const auto callback = followSignInPage(*signInAddressIn(console.lines()));
    ASSERT_TRUE(callback);
    ASSERT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(*callback)));
    ASSERT_TRUE(untilRows(2));
    fake().expireAccessTokens();
    ASSERT_TRUE(driver.tapRow(0, 1));
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(
        until([&] { return std::filesystem::exists(documents() + "/take.mp3") && alertTitle().empty(); }));
    screens += driver.screenText();
    openFolder("Music");
    ASSERT_TRUE(driver.tap("onedrive.uploadButton"));
    screens += driver.screenText();
    ASSERT_TRUE(until([&] {
        return fake().childNamed(music, "up.mp3").has_value() && topBrowser()->currentItem == std::nullopt;
    }));
    screens += driver.screenText();

    const auto tokens = fake().tokensGiven();
    ASSERT_GE(tokens.size(), 4u);
    const std::string preferencesFile = ApplicationHome::path() + "/Preferences.json";
    const std::string preferences =
        std::filesystem::exists(preferencesFile) ? readTextFile(preferencesFile) : "";
    for (const auto& token : tokens) {
        EXPECT_EQ(preferences.find(token), std::string::npos);
        EXPECT_EQ(screens.find(token), std::string::npos);
        for (const auto& line : console.lines())
            EXPECT_EQ(line.find(token), std::string::npos) << line;
    }
}

} // namespace

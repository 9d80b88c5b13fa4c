#include "DropBoxBrowserTestSupport.h"

#include "platform/foundation/NSDateFormatter.h"
#include "platform/security/Keychain.h"

#include <gtest/gtest.h>

namespace {

using DropBoxFilesVCTest = DropBoxBrowserTest;

TEST_F(DropBoxFilesVCTest, TheRootAndASubFolderAreTitledListedAndHeaded) {
    fake().addFolder("/Music");
    fake().addFile("/Music/Take.mp3", std::string(1048576, 'x'));
    fake().addFile("/notes.txt", std::string(1048575, 'y'));
    auto root = showRoot();
    ASSERT_TRUE(untilListed(1, 1));
    EXPECT_EQ(root->title(), "DropBox");
    EXPECT_EQ(root->strCurrentDirectory, "");
    EXPECT_EQ(rowTitles(0), std::vector<std::string>{"Music"});
    EXPECT_EQ(rowTitles(1), std::vector<std::string>{"notes"});
    NSDateFormatter formatter;
    formatter.dateFormat = "dd MMM yyyy HH:mm";
    EXPECT_EQ(rowSubtitle(0),
              "1024.0 KB • " + formatter.stringFromDate(dateWithTimeIntervalSince1970(1709296205)));
    EXPECT_EQ(root->titleForHeaderInSection(*root->tblView, 0), "Folders");
    EXPECT_EQ(root->heightForHeaderInSection(*root->tblView, 1), 35);
    EXPECT_FALSE(root->btnUpload->enabled) << "download mode";

    auto music = openFolder("Music");
    ASSERT_TRUE(music);
    ASSERT_TRUE(untilListed(0, 1));
    EXPECT_EQ(music->title(), "music");
    EXPECT_EQ(music->strCurrentDirectory, "/music");
    EXPECT_EQ(music->currentpath, documents()) << "downloads below the root go into the same local folder";
    EXPECT_EQ(rowTitles(1), std::vector<std::string>{"Take"});
    EXPECT_TRUE(rowSubtitle(0).starts_with("1.0 MB • "));
    EXPECT_FALSE(music->titleForHeaderInSection(*music->tblView, 0));
    EXPECT_EQ(music->heightForHeaderInSection(*music->tblView, 0), 0.01);
}

TEST_F(DropBoxFilesVCTest, SizesFollowTheirUnits) {
    EXPECT_EQ(DropBoxFilesVC::sizeText(1048575), "1024.0 KB");
    EXPECT_EQ(DropBoxFilesVC::sizeText(1048576), "1.0 MB");
    EXPECT_EQ(DropBoxFilesVC::sizeText(0), "0.0 KB");
    EXPECT_EQ(DropBoxFilesVC::sizeText(std::nullopt), "");
    fake().setListingEntries(R"([{".tag":"file","name":"bare.mp3","path_lower":"/bare.mp3"}])");
    showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    EXPECT_EQ(rowSubtitle(0), " • ");
}

TEST_F(DropBoxFilesVCTest, AnEmptyFolderShowsNoFilesAndCollapsedHeaders) {
    auto root = showRoot();
    ASSERT_TRUE(until([&] { return root->tblView->backgroundView != nullptr; })) << "the empty state";
    driver.settle();
    EXPECT_NE(driver.screenText().find("No Files"), std::string::npos);
    EXPECT_EQ(root->heightForHeaderInSection(*root->tblView, 0), 0.01);
    EXPECT_EQ(root->heightForHeaderInSection(*root->tblView, 1), 0.01);
}

TEST_F(DropBoxFilesVCTest, InUploadModeFileRowsAreInertAndSubFoldersNameTheirDropboxPath) {
    fake().addFolder("/Sub");
    fake().addFolder("/Sub/Deeper");
    fake().addFile("/song.mp3", "x");
    auto root = showRoot({writeRecording("a.mp3", "a")});
    ASSERT_TRUE(untilListed(1, 1));
    EXPECT_TRUE(root->btnUpload->enabled);
    auto cell = root->cellForRowAtIndexPath(*root->tblView, IndexPath{0, 1});
    EXPECT_FALSE(cell->userInteractionEnabled);
    ASSERT_TRUE(driver.tapRow(1, 0));
    EXPECT_FALSE(driver.alert()) << "no download prompt in upload mode";

    auto sub = openFolder("Sub");
    ASSERT_TRUE(sub && untilListed(1, 0));
    EXPECT_EQ(sub->currentpath, "/sub");
    EXPECT_EQ(sub->arrFilesToUpload, root->arrFilesToUpload);
    auto deeper = openFolder("Deeper");
    ASSERT_TRUE(deeper);
    EXPECT_EQ(deeper->currentpath, "/sub/Deeper");
    EXPECT_EQ(deeper->strCurrentDirectory, "/sub/deeper");
}

TEST_F(DropBoxFilesVCTest, ListingErrorsShowTheirAlertsAndTheBusyDisplayAlwaysGoes) {
    struct Case {
        int status;
        std::string body;
        std::string title;
        std::string message;
    };
    const Case cases[] = {
        {409, R"({"error_summary":"path/not_found/..","error":{".tag":"path","path":{".tag":"not_found"}}})",
         "Route-specific error", "Invalid path: not_found"},
        {400, "Error in call to API function", "Generic request error", "Error in call to API function"},
        {429, R"({"error_summary":"too_many_requests/","error":{"reason":{".tag":"too_many_requests"}}})",
         "Generic request error", "too_many_requests/"},
        {500, "", "Generic request error", "The service answered HTTP 500"},
        {503, "Service Unavailable", "Generic request error", "Service Unavailable"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.status);
        fake().apiServer().answerNextRequestsWith(1, item.status, item.body);
        showRoot();
        ASSERT_TRUE(untilAlert(item.title));
        EXPECT_EQ(alertMessage(), item.message);
        ASSERT_TRUE(driver.tapAlertButton("OK"));
    }
    fake().apiServer().stop();
    showRoot();
    ASSERT_TRUE(untilAlert("Generic request error"));
    EXPECT_FALSE(alertMessage().empty());
}

TEST_F(DropBoxFilesVCTest, AnExpiredTokenIsRenewedAndARefusalAfterwardsSignsOutAndAuthorizesAgain) {
    fake().addFile("/a.mp3", "a");
    fake().expireAccessTokens();
    showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    EXPECT_FALSE(driver.alert());

    fake().expireAccessTokens();
    fake().revokeRefreshTokens();
    showRoot();
    ASSERT_TRUE(until([&] { return !opened.empty(); }));
    EXPECT_TRUE(
        opened.back().starts_with("open " + service->configuration().webBaseURL + "/oauth2/authorize?"));
    EXPECT_FALSE(DBClientsManager::authorizedClient());
    EXPECT_FALSE(Keychain::shared().stringForAccount(DBUserClient::accessTokenAccount));
    EXPECT_FALSE(Keychain::shared().stringForAccount(DBUserClient::refreshTokenAccount));
    EXPECT_FALSE(driver.alert()) << "no alert for a refused sign-in";
}

} // namespace

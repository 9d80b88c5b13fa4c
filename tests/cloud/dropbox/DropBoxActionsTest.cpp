#include "DropBoxBrowserTestSupport.h"

#include "platform/security/Keychain.h"

#include <gtest/gtest.h>

namespace {

using DropBoxActionsTest = DropBoxBrowserTest;

std::string requestBody(FakeDropbox& fake, const std::string& path) {
    for (const auto& request : fake.apiServer().requests())
        if (request.path == path) return request.body;
    return "";
}

TEST_F(DropBoxActionsTest, RenameKeepsTheExtensionAndRefusesATakenName) {
    fake().addFile("/song.mp3", "s");
    fake().addFile("/take.mp3", "t");
    showRoot();
    ASSERT_TRUE(untilListed(0, 2));
    ASSERT_TRUE(chooseRowAction(0, "Rename"));
    EXPECT_EQ(alertTitle(), "Rename File");
    EXPECT_EQ(driver.alert()->textFields().front()->text, "song");
    typeIntoPrompt("TAKE");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    EXPECT_EQ(alertMessage(), "A file with this name already exists.");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    EXPECT_EQ(requestBody(fake(), "/2/files/move_v2"), "") << "nothing sent";

    ASSERT_TRUE(chooseRowAction(0, "Rename"));
    typeIntoPrompt("");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    EXPECT_EQ(alertMessage(), "File name cannot be empty");
    ASSERT_TRUE(driver.tapAlertButton("OK"));

    fake().removeFile("/take.mp3");
    topBrowser()->getTheDropBoxFiles();
    ASSERT_TRUE(untilListed(0, 1));
    ASSERT_TRUE(chooseRowAction(0, "Rename"));
    typeIntoPrompt("take");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(
        until([&] { return fake().entry("/take.mp3") && fake().entry("/take.mp3")->content == "s"; }));
    EXPECT_EQ(
        requestBody(fake(), "/2/files/move_v2"),
        R"({"from_path":"/song.mp3","to_path":"/take.mp3","allow_shared_folder":false,"autorename":false,"allow_ownership_transfer":false})");
}

TEST_F(DropBoxActionsTest, AFailedRenameSaysSo) {
    fake().addFile("/song.mp3", "s");
    showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    fake().apiServer().answerNextRequestsWith(1, 409, R"({"error_summary":"to/conflict/file/."})");
    ASSERT_TRUE(chooseRowAction(0, "Rename"));
    typeIntoPrompt("other");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(untilAlert("Error"));
    EXPECT_EQ(alertMessage(), "Failed to rename file.");
}

TEST_F(DropBoxActionsTest, DeleteFromTheMenuAsksTwice) {
    fake().addFile("/song.mp3", "s");
    showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    ASSERT_TRUE(chooseRowAction(0, "Delete"));
    EXPECT_EQ(alertTitle(), "song.mp3");
    EXPECT_EQ(alertMessage(), "Are you sure you want to delete this file?");
    ASSERT_TRUE(driver.tapAlertButton("Delete"));
    ASSERT_TRUE(untilAlert("song.mp3")) << "asked a second time";
    EXPECT_TRUE(fake().entry("/song.mp3"));
    ASSERT_TRUE(driver.tapAlertButton("Delete"));
    ASSERT_TRUE(untilListed(0, 0));
    EXPECT_FALSE(fake().entry("/song.mp3"));
    EXPECT_EQ(requestBody(fake(), "/2/files/delete_v2"), R"({"path":"/song.mp3"})");
}

TEST_F(DropBoxActionsTest, NewFoldersGoToTheRootOrBelowTheFolderShown) {
    fake().addFolder("/Sub");
    showRoot();
    ASSERT_TRUE(untilListed(1, 0));
    ASSERT_TRUE(driver.tap("dropbox.addFolderButton"));
    ASSERT_TRUE(untilAlert("Add Folder"));
    typeIntoPrompt("");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(untilAlert("Error"));
    EXPECT_EQ(alertMessage(), "Folder name cannot be empty.");
    ASSERT_TRUE(driver.tapAlertButton("OK"));

    ASSERT_TRUE(driver.tap("dropbox.addFolderButton"));
    ASSERT_TRUE(untilAlert("Add Folder"));
    typeIntoPrompt("Takes");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(untilAlert("Success"));
    EXPECT_EQ(alertMessage(), "Folder 'Takes' created.");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    EXPECT_TRUE(fake().entry("/Takes"));
    ASSERT_TRUE(untilListed(2, 0));

    openFolder("Sub");
    ASSERT_TRUE(untilListed(0, 0));
    ASSERT_TRUE(driver.tap("dropbox.addFolderButton"));
    ASSERT_TRUE(untilAlert("Add Folder"));
    typeIntoPrompt("Deeper");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(untilAlert("Success"));
    EXPECT_TRUE(fake().entry("/sub/Deeper"));

    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(driver.tap("dropbox.addFolderButton"));
    ASSERT_TRUE(untilAlert("Add Folder"));
    typeIntoPrompt("Deeper");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(untilAlert("Error"));
    EXPECT_EQ(alertMessage(), "path/conflict/folder/.");
}

TEST_F(DropBoxActionsTest, LogoutRevokesForgetsAndPopsToTheRoot) {
    fake().addFolder("/Sub");
    showRoot();
    ASSERT_TRUE(untilListed(1, 0));
    openFolder("Sub");
    ASSERT_TRUE(driver.tap("dropbox.logoutButton"));
    ASSERT_TRUE(untilAlert("Logout"));
    EXPECT_EQ(alertMessage(), "Are you sure you want to logout from Dropbox?");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(untilAlert("Signed Out"));
    EXPECT_EQ(alertMessage(), "You have successfully signed out.");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(until([&] { return navigation->viewControllers().size() == 1; }));
    ASSERT_TRUE(until([&] { return fake().revokeCount() == 1; }));
    EXPECT_FALSE(DBClientsManager::authorizedClient());
    EXPECT_FALSE(Keychain::shared().stringForAccount(DBUserClient::accessTokenAccount));
    EXPECT_FALSE(Keychain::shared().stringForAccount(DBUserClient::refreshTokenAccount));
}

TEST_F(DropBoxActionsTest, ViewOpensTheFilesPageWithItsNameEscaped) {
    fake().addFile("/a #1?.mp3", "s");
    showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    ASSERT_TRUE(chooseRowAction(0, "View"));
    ASSERT_TRUE(until([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.back(), "open " + service->configuration().webBaseURL + "/home/a%20%231%3F.mp3");
}

} // namespace

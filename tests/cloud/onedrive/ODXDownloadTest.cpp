#include "ODXBrowserTestSupport.h"

#include "support/ScopedEnvironmentVariable.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class ODXDownloadTest : public ODXBrowserTest {
  protected:
    void SetUp() override {
        ODXBrowserTest::SetUp();
        service->storeEarlierSignIn();
    }

    // Taps the file's row and answers "Yes".
    void download(const std::string& name) {
        const auto titles = rowTitles();
        const auto row = std::find(titles.begin(), titles.end(), name) - titles.begin();
        ASSERT_LT(static_cast<std::size_t>(row), titles.size()) << name;
        ASSERT_TRUE(driver.tapRow(0, static_cast<int>(row)));
        ASSERT_EQ(alertTitle(), "Download");
        EXPECT_EQ(alertMessage(), name + "?");
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
    }

    bool temporaryFolderIsEmpty() { return std::filesystem::is_empty(temporary.path()); }

    TemporaryFolder temporary;
    ScopedEnvironmentVariable temporaryDirectory{"TMPDIR", temporary.path()};
};

TEST_F(ODXDownloadTest, ADownloadArrivesWholeInTheLocalFolderUnderAProgressAlert) {
    std::string bytes(700000, '\0');
    for (std::size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<char>(index * 7 % 251);
    fake().addFile("root", "take.mp3", bytes);
    showRoot();
    ASSERT_TRUE(untilRows(1));
    download("take.mp3");
    EXPECT_EQ(alertTitle(), "Downloading");
    EXPECT_EQ(alertMessage(), "take.mp3");
    ASSERT_TRUE(
        until([&] { return std::filesystem::exists(documents() + "/take.mp3") && alertTitle().empty(); }));
    EXPECT_EQ(readTextFile(documents() + "/take.mp3"), bytes);
    EXPECT_TRUE(temporaryFolderIsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(documents() + "/ICloud"));
}

TEST_F(ODXDownloadTest, ATakenNameKeepsTheLocalFileAndLeavesNothingBehind) {
    fake().addFile("root", "take.mp3", "from the cloud");
    writeTextFile(documents() + "/take.mp3", "local");
    showRoot();
    ASSERT_TRUE(untilRows(1));
    download("take.mp3");
    ASSERT_TRUE(until([&] { return console.contains("Download not kept"); }));
    ASSERT_TRUE(until([&] { return alertTitle().empty(); }));
    driver.settle();
    EXPECT_EQ(alertTitle(), "");
    EXPECT_EQ(readTextFile(documents() + "/take.mp3"), "local");
    EXPECT_TRUE(temporaryFolderIsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(documents() + "/ICloud"));
}

TEST_F(ODXDownloadTest, AFailedDownloadAlertsAfterTheProgressCloses) {
    const std::string id = fake().addFile("root", "take.mp3", "x");
    showRoot();
    ASSERT_TRUE(untilRows(1));
    fake().removeEntry(id);
    download("take.mp3");
    ASSERT_TRUE(untilAlert("Oops, we sent a bad request!"));
    EXPECT_EQ(alertMessage(), "The resource could not be found.");
    // The progress alert is gone: closing the error leaves nothing on top.
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    EXPECT_EQ(alertTitle(), "");
    EXPECT_FALSE(std::filesystem::exists(documents() + "/take.mp3"));
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(ODXDownloadTest, NoAnsweringDoesNotDownload) {
    fake().addFile("root", "take.mp3", "x");
    showRoot();
    ASSERT_TRUE(untilRows(1));
    ASSERT_TRUE(driver.tapRow(0, 0));
    ASSERT_TRUE(driver.tapAlertButton("No"));
    time.advance(1);
    driver.settle();
    EXPECT_EQ(fake().downloadServer().requestCount(), 0u);
    EXPECT_EQ(alertTitle(), "");
}

} // namespace

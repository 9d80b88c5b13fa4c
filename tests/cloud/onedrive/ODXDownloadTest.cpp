#include "ODXBrowserTestSupport.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/kits/ICloud.h"
#include "shared/SettingsKeys.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TemporaryFolder.h"

#include <atomic>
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
    // The iCloud document of that name, once the kit has done the work given to it before.
    std::optional<std::string> iCloudDocument(const std::string& name) {
        std::optional<std::string> contents;
        std::atomic<bool> done = false;
        ICloud::sharedCloud().retrieveCloudDocumentWithName(
            name, [&](std::optional<ICloudDocument>, std::optional<Data> data, std::optional<Error>) {
                if (data) contents = stringFromData(*data);
                done = true;
            });
        EXPECT_TRUE(until([&] { return done.load(); }));
        return contents;
    }
    void setICloudSync(bool on) {
        NSUserDefaults::standardUserDefaults().setBool(on, SettingsKey::iCloudSync);
    }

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
    EXPECT_TRUE(until([&] { return temporaryFolderIsEmpty(); }));
    EXPECT_FALSE(iCloudDocument("take.mp3"));
}

TEST_F(ODXDownloadTest, WithICloudSyncOnADownloadIsAlsoSavedInICloud) {
    setICloudSync(true);
    fake().addFile("root", "take.mp3", "from the cloud");
    showRoot();
    ASSERT_TRUE(untilRows(1));
    download("take.mp3");
    ASSERT_TRUE(
        until([&] { return std::filesystem::exists(documents() + "/take.mp3") && alertTitle().empty(); }));
    // The iCloud kit saves on its own queue.
    EXPECT_TRUE(until([&] {
        return iCloudDocument("take.mp3") == std::optional<std::string>("from the cloud");
    })) << iCloudDocument("take.mp3").value_or("(none)");
}

TEST_F(ODXDownloadTest, ATakenNameKeepsTheLocalFileSaysSoAndLeavesNothingBehind) {
    setICloudSync(true);
    fake().addFile("root", "take.mp3", "from the cloud");
    writeTextFile(documents() + "/take.mp3", "local");
    showRoot();
    ASSERT_TRUE(untilRows(1));
    download("take.mp3");
    ASSERT_TRUE(until([&] { return console.contains("Download not kept"); }));
    ASSERT_TRUE(untilAlert("Download"));
    EXPECT_EQ(alertMessage(), "\"take.mp3\" is already in the local folder; the local file was kept.");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    EXPECT_EQ(alertTitle(), "");
    EXPECT_EQ(readTextFile(documents() + "/take.mp3"), "local");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documents()),
                            std::filesystem::directory_iterator()),
              3)
        << "take.mp3, ICloud and Deleted: no second copy, no hidden leftover";
    EXPECT_TRUE(until([&] { return temporaryFolderIsEmpty(); }));
    EXPECT_FALSE(iCloudDocument("take.mp3"));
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
    EXPECT_TRUE(until([&] { return temporaryFolderIsEmpty(); }));
}

TEST_F(ODXDownloadTest, AFileOfAnotherSizeThanListedIsNotKeptAndIsTold) {
    fake().addFile("root", "take.mp3", std::string(343, 'o'));
    showRoot();
    ASSERT_TRUE(untilRows(1));
    // The download host answers as if whole, with fewer bytes than the listing declared.
    fake().downloadServer().answerNextRequestsWith(1, 200, std::string(150, 'o'));
    download("take.mp3");
    ASSERT_TRUE(untilAlert("Uh oh, an error occurred!"));
    EXPECT_EQ(alertMessage(), "150 bytes arrived of the 343 the server declared");
    EXPECT_FALSE(std::filesystem::exists(documents() + "/take.mp3"));
    EXPECT_TRUE(until([&] { return temporaryFolderIsEmpty(); }));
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

#include "cloud/drive/OlderDriveBrowserTestSupport.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSUserDefaults.h"
#include "recording/FileSizeLimit.h"
#include "support/LandingNameTable.h"
#include "support/ManualTime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

using FileListingTransfersTest = OlderDriveBrowserTest;

// The JSON metadata part of a multipart upload.
nlohmann::json uploadMetadata(const RecordedRequest& request) {
    const auto start = request.body.find('{');
    const auto end = request.body.find("\r\n", start);
    return nlohmann::json::parse(request.body.substr(start, end - start), nullptr, false);
}

TEST_F(FileListingTransfersTest, UploadsGoOneAfterAnotherIntoTheFolderShownThenItIsListedAgain) {
    const std::string music = fake().addFolder("root", "Music");
    const std::vector<std::string> paths{recording("rec.mp3", "first take"), recording("two.mp3", "second")};
    for (const bool inFolder : {false, true}) {
        SCOPED_TRACE(inFolder ? "in a folder" : "at the root");
        showRoot(paths);
        ASSERT_TRUE(until([&] { return !folderNames().empty(); }));
        auto browser = inFolder ? openFolder("Music") : topBrowser();
        ASSERT_TRUE(browser);
        fake().driveServer().clearRequests();
        ASSERT_TRUE(driver.tap("files.upload"));
        ASSERT_TRUE(until([&] { return !applicationAlertText().empty(); }));
        EXPECT_EQ(applicationAlertText(), "Google Drive / Your files uploaded successfully");
        ASSERT_TRUE(untilDriveRequests(3));
        const auto requests = driveRequests();
        ASSERT_EQ(requests.size(), 3u);
        const std::string parent = inFolder ? music : "root";
        for (std::size_t index = 0; index < 2; ++index) {
            const std::string name = index == 0 ? "rec.mp3" : "two.mp3";
            const auto metadata = uploadMetadata(requests[index]);
            EXPECT_EQ(metadata, (nlohmann::json{{"name", name},
                                                {"originalFilename", name},
                                                {"mimeType", "application/" + name},
                                                {"parents", {parent}}}));
            EXPECT_NE(requests[index].body.find("Content-Type: application/" + name), std::string::npos);
            EXPECT_EQ(fake().childrenNamed(parent, name).at(0).content, index == 0 ? "first take" : "second");
        }
        EXPECT_EQ(requests[2].method, "GET");
        EXPECT_EQ(requests[2].queryItems.find("q")->second, "'" + parent + "' in parents");
        dismissApplicationAlert();
        navigation->dismissViewControllerAnimated(false);
        driver.settle();
        for (const auto& name : {"rec.mp3", "two.mp3"})
            for (const auto& entry : fake().childrenNamed(parent, name))
                fake().trash(entry.id);
    }
}

TEST_F(FileListingTransfersTest, AFailedOrUnreadableUploadIsSkippedAndTheEndSaysSo) {
    ManualTime time;
    const std::vector<std::string> paths{recording("a.mp3", "a"), documents() + "/missing.mp3",
                                         recording("c.mp3", "c")};
    auto root = showRoot(paths);
    ASSERT_TRUE(untilDriveRequests(1));
    // The service's 500 comes three times: the last attempt's answer ends the file.
    fake().failNextUploads(3, 500, "Backend Error");
    fake().driveServer().clearRequests();
    root->uploadFile();
    ASSERT_TRUE(untilDriveRequests(1));
    time.advance(1);
    ASSERT_TRUE(untilDriveRequests(2));
    time.advance(2);
    ASSERT_TRUE(until([&] { return !applicationAlertText().empty(); }));
    const auto requests = driveRequests();
    ASSERT_GE(requests.size(), 4u);
    for (std::size_t index = 0; index < 4; ++index)
        EXPECT_EQ(uploadMetadata(requests[index])["name"], index < 3 ? "a.mp3" : "c.mp3")
            << "three attempts, then c";
    EXPECT_EQ(applicationAlertText(), "Google Drive / Some files could not be uploaded.");
    EXPECT_TRUE(fake().childrenNamed("root", "a.mp3").empty());
    EXPECT_TRUE(fake().childrenNamed("root", "missing.mp3").empty());
    EXPECT_EQ(fake().childrenNamed("root", "c.mp3").size(), 1u);
    EXPECT_TRUE(console.contains("Upload failed: cannot read " + documents() + "/missing.mp3"));
    EXPECT_EQ(root->counter, 3);
}

TEST_F(FileListingTransfersTest, YesDownloadsTheFileAndTheBrowserClosesASecondLater) {
    ManualTime time;
    fake().addFile("root", "take.mp3", std::string("\x00\xffsound", 7));
    NSUserDefaults::standardUserDefaults().setBool(true, "iCloudSync");
    auto root = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    ASSERT_TRUE(driver.tapRow(1, 0));
    ASSERT_EQ(alertViewTexts(), (std::vector<std::string>{"Google Drive / Download take.mp3"}));
    EXPECT_EQ(root->alertDownload->tag, 0);
    ASSERT_TRUE(tapAlertViewButton("Yes"));
    ASSERT_TRUE(until([&] { return !applicationAlertText().empty(); }));
    EXPECT_EQ(applicationAlertText(), "Google Drive / take.mp3 downloaded successfully");
    EXPECT_EQ(fileText(documents() + "/take.mp3"), std::string("\x00\xffsound", 7));
    EXPECT_TRUE(
        until([&] { return std::filesystem::exists(ApplicationHome::iCloudContainerPath() + "/take.mp3"); }));
    EXPECT_FALSE(closed());
    time.advance(0.9);
    driver.settle();
    EXPECT_FALSE(closed());
    EXPECT_TRUE(progressShown());
    time.advance(0.1);
    EXPECT_TRUE(until([&] { return closed(); }));
    EXPECT_FALSE(progressShown());
}

TEST_F(FileListingTransfersTest, ATakenNameGetsAFreeNameAndNoICloudCopyWithoutTheSetting) {
    fake().addFile("root", "take.mp3", "from the drive");
    recording("take.mp3", "mine");
    auto root = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    ASSERT_TRUE(driver.tapRow(1, 0));
    ASSERT_TRUE(tapAlertViewButton("Yes"));
    ASSERT_TRUE(until([&] { return !applicationAlertText().empty(); }));
    EXPECT_EQ(applicationAlertText(), "Google Drive / take 1.mp3 downloaded successfully");
    EXPECT_EQ(fileText(documents() + "/take.mp3"), "mine");
    EXPECT_EQ(fileText(documents() + "/take 1.mp3"), "from the drive");
    for (const auto& entry : std::filesystem::directory_iterator(documents()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    EXPECT_FALSE(std::filesystem::exists(ApplicationHome::iCloudContainerPath() + "/take 1.mp3"));
}

TEST_F(FileListingTransfersTest, TheQuestionKeepsItsFileWhenAListingArrivesMeanwhile) {
    fake().addFile("root", "b.mp3", "bee");
    auto root = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    ASSERT_TRUE(driver.tapRow(1, 0));
    fake().addFile("root", "a.mp3", "ay");
    root->loadDriveFiles();
    ASSERT_TRUE(untilListed(0, 2));
    ASSERT_EQ(fileNames().at(0), "b.mp3");
    ASSERT_TRUE(tapAlertViewButton("Yes"));
    ASSERT_TRUE(until([&] { return !applicationAlertText().empty(); }));
    EXPECT_EQ(applicationAlertText(), "Google Drive / b.mp3 downloaded successfully");
    EXPECT_FALSE(std::filesystem::exists(documents() + "/a.mp3"));
}

TEST_F(FileListingTransfersTest, AFailedDownloadIsToldInAnAlertAndWritesNothing) {
    fake().addFile("root", "take.mp3", "x");
    auto root = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    const auto before = filesBelow(documents());
    fake().driveServer().answerNextRequestsWith(1, 404,
                                                R"({"error": {"code": 404, "message": "File not found"}})");
    ASSERT_TRUE(driver.tapRow(1, 0));
    ASSERT_TRUE(tapAlertViewButton("Yes"));
    ASSERT_TRUE(until([&] { return console.contains("Download failed: File not found"); }));
    EXPECT_TRUE(until([&] { return !progressShown(); }));
    ASSERT_TRUE(until([&] { return !applicationAlertText().empty(); }));
    EXPECT_EQ(applicationAlertText(), "Error / Could not download take.mp3: File not found");
    dismissApplicationAlert();
    EXPECT_TRUE(alertViewTexts().empty());
    EXPECT_FALSE(closed());
    EXPECT_EQ(filesBelow(documents()), before);
    // "No" does nothing.
    ASSERT_TRUE(driver.tapRow(1, 0));
    ASSERT_TRUE(tapAlertViewButton("No"));
    driver.settle();
    EXPECT_TRUE(applicationAlertText().empty());
    EXPECT_EQ(filesBelow(documents()), before);
}

// This road's column of the landing table.
TEST_F(FileListingTransfersTest, EachNameLandsAsEveryRoadLandsIt) {
    ManualTime time;
    for (const auto& name : landingNameTable())
        fake().addFile("root", name.serverName, "from " + name.serverName);
    for (const auto& name : landingNameTable()) {
        SCOPED_TRACE(name.serverName);
        // A download that lands closes the browser: each name is downloaded from a browser of its own.
        auto root = showRoot();
        ASSERT_TRUE(untilListed(0, landingNameTable().size()));
        const auto names = fileNames();
        const auto row = std::find(names.begin(), names.end(), name.serverName) - names.begin();
        ASSERT_LT(static_cast<std::size_t>(row), names.size());
        const auto before = filesBelow(documents());
        ASSERT_TRUE(driver.tapRow(1, static_cast<int>(row)));
        ASSERT_TRUE(tapAlertViewButton("Yes"));
        ASSERT_TRUE(until([&] { return !applicationAlertText().empty(); }));
        if (name.landedAs) {
            EXPECT_EQ(applicationAlertText(),
                      "Google Drive / " + *name.landedAs + " downloaded successfully");
            EXPECT_EQ(fileText(documents() + "/" + *name.landedAs), "from " + name.serverName);
        } else {
            EXPECT_EQ(applicationAlertText(), "Error / Could not download " + name.serverName +
                                                  ": it cannot be a file name in Documents");
            EXPECT_EQ(filesBelow(documents()), before);
        }
        dismissApplicationAlert();
        time.advance(1);
        EXPECT_TRUE(until([&] { return !progressShown(); }));
        // A refused download leaves its browser up: it goes, so the next name's browser can be shown.
        if (!closed()) {
            navigation->dismissViewControllerAnimated(false);
            driver.settle();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(documents() + "/../x.mp3"));
}

// A full disk: the transfer cannot write its file, the progress goes and the alert says why.
TEST_F(FileListingTransfersTest, ADownloadOntoAFullDiskIsToldInAnAlert) {
    fake().addFile("root", "long.mp3", std::string(40000, 'l'));
    showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    const auto before = filesBelow(documents());
    {
        FileSizeLimit diskFull(20000);
        ASSERT_TRUE(driver.tapRow(1, 0));
        ASSERT_TRUE(tapAlertViewButton("Yes"));
        ASSERT_TRUE(until([&] { return !applicationAlertText().empty(); }));
    }
    EXPECT_TRUE(applicationAlertText().starts_with("Error / Could not download long.mp3: "))
        << applicationAlertText();
    EXPECT_TRUE(until([&] { return !progressShown(); }));
    EXPECT_EQ(filesBelow(documents()), before);
}

} // namespace

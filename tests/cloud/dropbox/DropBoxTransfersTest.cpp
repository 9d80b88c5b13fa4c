/*
 * Exercises the Dropbox browser's upload and download paths against the fake service and its
 * content server, whose requests can be counted, held, refused, paced or cut short. Uploads take
 * the recordings passed to showRoot and send them one at a time; the browser's counter counts
 * every recording processed, failures included, and a single alert at the end of the run names the
 * failures. Downloads land in Documents without replacing a local file of the same name, leave no
 * hidden file behind, and are copied to iCloud only while iCloudSync is on. iCloudDocument and
 * contentsOf read back what arrived.
 */
#include "DropBoxBrowserTestSupport.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/HTTPStallLimits.h"
#include "shared/SettingsKeys.h"
#include "support/ICloudTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using DropBoxTransfersTest = DropBoxBrowserTest;

// Returns an empty string when the fetch brings no data, which the download test reads as no
// iCloud copy.
std::string iCloudDocument(const std::string& name) {
    const auto fetched = fetchDocument(ICloud::sharedCloud(), name);
    return fetched.data ? stringFromData(*fetched.data) : "";
}

std::string contentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file in binary mode, so bytes such as '\x01' compare exactly.
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(DropBoxTransfersTest, RecordingsAreSentOneAfterAnotherAndAFailureDoesNotStopTheRest) {
    fake().addFolder("/Sub");
    // The first recording is much larger than the others and is later compared byte for byte on
    // the fake.
    const std::vector<std::string> recordings = {writeRecording("a.mp3", std::string(300000, 'a')),
                                                 writeRecording("b.mp3", "bee"),
                                                 writeRecording("c.mp3", "sea")};
    fake().setUploadHold(0.05);
    auto root = showRoot(recordings);
    ASSERT_TRUE(untilListed(1, 0));
    // Counted before the run, so that one further listing per upload, three in all, can be
    // awaited.
    const std::size_t listedBefore = listings();
    // The second upload is refused; the third still goes.
    ASSERT_TRUE(driver.tap("dropbox.uploadButton"));
    EXPECT_EQ(alertTitle(), "Uploading...");
    // Waits until the first upload's request has arrived, so the one refusal armed next falls on
    // the second request: a.mp3 goes through, b.mp3 gets 409, c.mp3 goes through.
    ASSERT_TRUE(until([&] { return fake().contentServer().requestCount() == 1; }));
    fake().contentServer().answerNextRequestsWith(
        1, 409, R"({"error_summary":"path/conflict/..","error":{".tag":"path"}})");
    ASSERT_TRUE(untilAlert("Failed To Upload item")) << "the refused upload is told at the run's end";
    // The message is the refused file's name followed by the error_summary from the 409 body.
    EXPECT_EQ(alertMessage(), "b.mp3: path/conflict/..");
    // Three recordings processed, the refused one included.
    EXPECT_EQ(root->counter, 3);
    ASSERT_TRUE(driver.tapAlertButton("Ok"));
    EXPECT_EQ(fake().mostUploadsAtOnce(), 1) << "strictly one after another";
    EXPECT_EQ(fake().entry("/a.mp3")->content, std::string(300000, 'a')) << "the same bytes";
    EXPECT_FALSE(fake().entry("/b.mp3"));
    EXPECT_EQ(fake().entry("/c.mp3")->content, "sea");
    ASSERT_TRUE(until([&] { return listings() >= listedBefore + 3; })) << "a listing after each upload";

    // Uploading again inside Sub checks that the target path carries the folder.
    auto sub = openFolder("Sub");
    ASSERT_TRUE(sub);
    ASSERT_TRUE(untilListed(0, 0));
    ASSERT_TRUE(driver.tap("dropbox.uploadButton"));
    ASSERT_TRUE(until([&] { return sub->counter == 3 && !driver.alert(); }));
    EXPECT_EQ(fake().entry("/sub/a.mp3")->content, std::string(300000, 'a'));
    EXPECT_EQ(fake().entry("/Sub/b.mp3")->content, "bee");
    const auto uploads = fake().contentServer().requests();
    // The last three requests are this second run's uploads; the first of them is a.mp3, named
    // with the folder in lower case and sent in overwrite mode with autorename.
    EXPECT_EQ(
        uploads[uploads.size() - 3].header("Dropbox-API-Arg"),
        R"({"path":"/sub/a.mp3","mode":"overwrite","autorename":true,"mute":false,"strict_conflict":false})");
}

TEST_F(DropBoxTransfersTest, AnUnreadableRecordingCountsAsAFailedUpload) {
    // The path names a file that is never written, so reading it fails.
    const std::string missing = documents() + "/gone.mp3";
    auto root = showRoot({missing, writeRecording("b.mp3", "bee")});
    ASSERT_TRUE(untilListed(0, 0));
    ASSERT_TRUE(driver.tap("dropbox.uploadButton"));
    ASSERT_TRUE(untilAlert("Failed To Upload item"));
    EXPECT_TRUE(alertMessage().starts_with("gone.mp3: ")) << alertMessage();
    // Both recordings count, the unreadable one as a failure, and b.mp3 still arrives.
    EXPECT_EQ(root->counter, 2);
    EXPECT_FALSE(fake().entry("/gone.mp3"));
    EXPECT_EQ(fake().entry("/b.mp3")->content, "bee");
}

TEST_F(DropBoxTransfersTest, ADownloadArrivesWithItsBytesAndNeverReplacesALocalFile) {
    // 200000 bytes of '\x01' followed by "tail", so a truncated or altered download would differ.
    const std::string bytes = std::string(200000, '\x01') + "tail";
    fake().addFile("/Take.mp3", bytes);
    // A local Take.mp3 already exists, so the download must land as "Take 1.mp3" and leave this
    // one untouched.
    writeRecording("Take.mp3", "mine");
    showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    ASSERT_TRUE(driver.tapRow(1, 0));
    EXPECT_EQ(alertTitle(), "Dropbox");
    // The prompt names the file in lower case, as the fake lists it.
    EXPECT_EQ(alertMessage(), "Download take.mp3?");
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(
        until([&] { return std::filesystem::exists(documents() + "/Take 1.mp3") && !driver.alert(); }));
    EXPECT_EQ(contentsOf(documents() + "/Take 1.mp3"), bytes);
    EXPECT_EQ(contentsOf(documents() + "/Take.mp3"), "mine");
    // A ".download-" prefix marks a hidden file left in Documents during a download; none may
    // remain.
    for (const auto& entry : std::filesystem::directory_iterator(documents()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".download-")) << "no hidden file left";
    EXPECT_TRUE(iCloudDocument("Take 1.mp3").empty()) << "no iCloud copy while iCloudSync is off";
}

TEST_F(DropBoxTransfersTest, WithICloudSyncTheDownloadIsCopiedUnderTheNameWritten) {
    // The setting is turned on before the browser is shown.
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    fake().addFile("/Take.mp3", "remote");
    writeRecording("Take.mp3", "mine");
    showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    ASSERT_TRUE(chooseRowAction(0, "Download"));
    // The iCloud copy carries the name written locally, "Take 1.mp3", not the remote name.
    ASSERT_TRUE(until([&] { return iCloudDocument("Take 1.mp3") == "remote"; }));
}

TEST_F(DropBoxTransfersTest, AFailedDownloadSaysSomethingWentWrong) {
    fake().addFile("/Take.mp3", "remote");
    showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    // The next content request, which is the download, is answered with a not_found error.
    fake().contentServer().answerNextRequestsWith(
        1, 409,
        R"({"error_summary":"path/not_found/..","error":{".tag":"path","path":{".tag":"not_found"}}})");
    ASSERT_TRUE(chooseRowAction(0, "Download"));
    ASSERT_TRUE(untilAlert("Error"));
    EXPECT_EQ(alertMessage(), "Something went wrong, please try again later.");
    // A failed download writes nothing under the remote name.
    EXPECT_FALSE(std::filesystem::exists(documents() + "/Take.mp3"));
}

// Both cases expect the same outcome: an alert naming t.mp3 and a counter of 1.
TEST_F(DropBoxTransfersTest, UploadsRefusedOrTimedOutAreToldAndNothingElseIs) {
    struct Case {
        std::string name;
        bool timesOut;
        std::string reasonStart;
    };
    for (const auto& testCase :
         {Case{"answered 500", false, "t.mp3: "}, Case{"no answer", true, "t.mp3: "}}) {
        SCOPED_TRACE(testCase.name);
        auto root = showRoot({writeRecording("t.mp3", "bytes")});
        ASSERT_TRUE(untilListed(0, 0));
        // Counted before the tap, so exactly one more request marks the upload's arrival.
        const std::size_t sent = fake().contentServer().requestCount();
        // The answer trickles a byte at a time, below the lowered least a window must move; the upload reads
        // the limits as it starts, the listings after it have the usual ones.
        const auto previous = HTTPStallLimits::setCurrent({0.3, 0.3, 1024});
        if (testCase.timesOut) {
            fake().contentServer().setResponsePace(1, 0.2);
        } else {
            fake().contentServer().answerNextRequestsWith(1, 500, "Internal Server Error");
        }
        ASSERT_TRUE(driver.tap("dropbox.uploadButton"));
        const bool arrived = fake().contentServer().waitForRequestCount(sent + 1, 10);
        // Restored before the assertion, so a failed ASSERT that returns early still leaves the
        // usual limits for the listings and cases that follow.
        HTTPStallLimits::setCurrent(previous);
        ASSERT_TRUE(arrived);
        const bool told = untilAlert("Failed To Upload item");
        // The pace is reset before the assertion for the same reason: the next case and teardown
        // must not be slowed.
        fake().contentServer().setResponsePace(0, 0);
        ASSERT_TRUE(told);
        EXPECT_TRUE(alertMessage().starts_with(testCase.reasonStart)) << alertMessage();
        EXPECT_EQ(root->counter, 1);
        ASSERT_TRUE(driver.tapAlertButton("Ok"));
    }
}

TEST_F(DropBoxTransfersTest, ADownloadCutShortWithoutALengthIsNotKept) {
    // 343 bytes on the fake; the answer is cut after 150 of them without a length being sent.
    fake().addFile("/Take.mp3", std::string(343, 'x'));
    showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    fake().contentServer().setCutWithoutLength(150);
    ASSERT_TRUE(chooseRowAction(0, "Download"));
    ASSERT_TRUE(untilAlert("Error"));
    EXPECT_EQ(alertMessage(), "Something went wrong, please try again later.");
    EXPECT_FALSE(std::filesystem::exists(documents() + "/Take.mp3"));
    // No file whose name starts with a dot may be left in Documents.
    for (const auto& entry : std::filesystem::directory_iterator(documents()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();

    // Whole, the same answer without a length lands.
    fake().contentServer().setCutWithoutLength(100000);
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(chooseRowAction(0, "Download"));
    ASSERT_TRUE(until([&] { return std::filesystem::exists(documents() + "/Take.mp3") && !driver.alert(); }));
    EXPECT_EQ(contentsOf(documents() + "/Take.mp3"), std::string(343, 'x'));
}

} // namespace

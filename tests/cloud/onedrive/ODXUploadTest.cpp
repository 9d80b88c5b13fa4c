/*
 * Tests how the OneDrive browser uploads files handed over from the home screen. The fixture
 * helper stores a sign-in, creates a "Takes" folder in the fake, writes three recordings to
 * Documents, shows the root with them as the upload list and opens Takes. Uploads are counted as
 * the PUT requests the fake's Graph server recorded. The tests check that files go one at a time,
 * paced by the test clock and under a progress alert. They also cover a failure and its Try Again
 * and OK choices, and the upload staying off at the root.
 */
#include "ODXBrowserTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "shared/File.h"

#include <gtest/gtest.h>

namespace {

class ODXUploadTest : public ODXBrowserTest {
  protected:
    // Three recordings in Documents handed over as the home screen hands them, and the browser of the
    // fake's folder "Takes" open below the root.
    std::shared_ptr<ODXItemCollectionViewController> openTakesWithThreeRecordings() {
        service->storeEarlierSignIn();
        // The fake's ID of Takes is kept because it appears in the expected upload targets.
        takes = fake().addFolder("root", "Takes");
        auto uploads = std::make_shared<UploadList>();
        for (const std::string name : {"one.mp3", "two.mp3", "three.mp3"}) {
            writeTextFile(documents() + "/" + name, "recording " + name);
            uploads->push_back(std::make_shared<File>(URL::fileURLWithPath(documents() + "/" + name)));
        }
        root = showRoot(uploads);
        // An EXPECT, not an ASSERT, because gtest's ASSERT macros need a void function and this
        // one returns the browser.
        EXPECT_TRUE(untilRows(1));
        return openFolder("Takes");
    }

    // Counts every PUT the fake recorded, retries included, so a resend after Try Again counts
    // again.
    std::size_t uploadsSent() {
        std::size_t count = 0;
        for (const auto& request : fake().graphServer().requests())
            if (request.method == "PUT") ++count;
        return count;
    }

    std::string takes;
    std::shared_ptr<ODXItemCollectionViewController> root;
};

TEST_F(ODXUploadTest, UploadsGoOneAfterAnotherUnderAProgressAlertAndTheScreenThenPops) {
    auto screen = openTakesWithThreeRecordings();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->upload->enabled);
    ASSERT_TRUE(driver.tap("onedrive.uploadButton"));
    EXPECT_EQ(alertTitle(), "Uploading!");
    EXPECT_EQ(alertMessage(), "one.mp3");
    for (const std::string name : {"one.mp3", "two.mp3", "three.mp3"}) {
        SCOPED_TRACE(name);
        // The service has this file before the next one is sent, and the next waits for the clock.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return fake().childNamed(takes, name).has_value(); }, 20));
        // Nothing more goes out while the clock stands still.
        const std::size_t sent = uploadsSent();
        driver.settle();
        EXPECT_EQ(uploadsSent(), sent);
        EXPECT_EQ(fake().childNamed(takes, name)->content, "recording " + name);
        // After the last file there is no next PUT, so leaving the screen also ends the wait.
        ASSERT_TRUE(until([&] { return uploadsSent() > sent || topBrowser() != screen; }));
    }
    ASSERT_TRUE(until([&] { return topBrowser() == root; }));
    EXPECT_EQ(uploadsSent(), 3u);
    // The counter ends at 3, one for each stored file.
    EXPECT_EQ(screen->counter, 3);
    EXPECT_EQ(alertTitle(), "");
    const auto requests = fake().graphServer().requests();
    std::vector<std::string> targets;
    for (const auto& request : requests)
        if (request.method == "PUT") targets.push_back(request.target);
    // An upload goes to the folder's item ID followed by :/name:/content, so one.mp3 lands inside
    // Takes.
    EXPECT_EQ(targets.front(), "/v1.0/me/drive/items/" + takes + ":/one.mp3:/content");
}

TEST_F(ODXUploadTest, AFailedUploadOffersTryAgainAndOKEndsTheSequence) {
    auto screen = openTakesWithThreeRecordings();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(driver.tap("onedrive.uploadButton"));
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return fake().childNamed(takes, "one.mp3").has_value(); }, 20));
    // Armed after one.mp3 is stored, so the failures fall on two.mp3: its first attempt and the
    // resend after Try Again.
    fake().failNextUploads(2, 500);
    ASSERT_TRUE(untilAlert("Failed To Upload item"));
    EXPECT_EQ(alertMessage(), "");
    // Two PUTs so far: one.mp3, which succeeded, and the failed two.mp3.
    EXPECT_EQ(uploadsSent(), 2u);

    // Try Again resends the same file under the progress alert rather than moving on.
    ASSERT_TRUE(driver.tapAlertButton("Try Again"));
    EXPECT_EQ(alertTitle(), "Uploading!");
    EXPECT_EQ(alertMessage(), "two.mp3");
    ASSERT_TRUE(untilAlert("Failed To Upload item"));
    EXPECT_EQ(uploadsSent(), 3u);
    const auto requests = fake().graphServer().requests();
    EXPECT_EQ(requests.back().target, "/v1.0/me/drive/items/" + takes + ":/two.mp3:/content");

    // OK ends the sequence: three.mp3 is never sent, even after the clock moves, and the browser
    // stays on screen.
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    time.advance(1);
    driver.settle();
    EXPECT_EQ(uploadsSent(), 3u);
    EXPECT_FALSE(fake().childNamed(takes, "two.mp3"));
    EXPECT_FALSE(fake().childNamed(takes, "three.mp3"));
    EXPECT_EQ(topBrowser(), screen);
    EXPECT_EQ(alertTitle(), "");
}

TEST_F(ODXUploadTest, AtTheRootUploadIsOffAndSendsNothing) {
    service->storeEarlierSignIn();
    writeTextFile(documents() + "/one.mp3", "one");
    auto uploads = std::make_shared<UploadList>();
    uploads->push_back(std::make_shared<File>(URL::fileURLWithPath(documents() + "/one.mp3")));
    auto browser = showRoot(uploads);
    ASSERT_TRUE(until([&] { return browser->logout->enabled; }));
    EXPECT_FALSE(browser->upload->enabled);
    // Calling uploadFile directly shows that the code does nothing at the root, not only that the
    // button is off.
    browser->uploadFile();
    time.advance(1);
    EXPECT_EQ(uploadsSent(), 0u);
}

} // namespace

/*
 * Checks a mirror refresh started from a background queue. The documents that can be fetched are
 * written into the local mirror. A listed document with no file behind it leaves its earlier
 * mirror copy alone. A mirror copy changed later than the cloud's save is kept.
 */
#include "library/HomeICloudMirrorFixture.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "shared/DocumentsLayout.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class HomeICloudMirrorConcurrencyTest : public HomeICloudMirrorFixture {};

TEST_F(HomeICloudMirrorConcurrencyTest, RefreshWithAFailingFetchWritesTheOthersAndKeepsNewerLocalCopies) {
    writeTextFile(container() + "/one.m4a", "cloud one");
    writeTextFile(container() + "/two.m4a", "cloud two");
    writeTextFile(container() + "/edited.m4a", "cloud edited");
    writeTextFile(mirror("missing.m4a"), "earlier mirror");
    // The mirror's copy is set one hour later than the container's, so it counts as newer than the
    // cloud version.
    writeTextFile(mirror("edited.m4a"), "edited here");
    // The mirror's copy was changed after iCloud last saved the document.
    std::filesystem::last_write_time(mirror("edited.m4a"),
                                     std::filesystem::last_write_time(container() + "/edited.m4a") +
                                         std::chrono::hours(1));
    show();
    // missing.m4a is listed but absent from the container, so its fetch fails between two fetches
    // that succeed.
    const std::vector<URL> listed = {
        URL::fileURLWithPath(container() + "/one.m4a"), URL::fileURLWithPath(container() + "/missing.m4a"),
        URL::fileURLWithPath(container() + "/edited.m4a"), URL::fileURLWithPath(container() + "/two.m4a")};
    // The background block holds only a weak pointer, so it does not keep the screen alive; if the
    // screen is gone, nothing is fetched.
    std::weak_ptr<HomeVC> weakHome = home;
    DispatchQueue::global(QualityOfService::background).async([weakHome, listed] {
        if (auto screen = weakHome.lock()) screen->fetchICloudDocuments(listed);
    });
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            return std::filesystem::exists(mirror("one.m4a")) && std::filesystem::exists(mirror("two.m4a"));
        },
        5));
    // The other writes may land after one and two appear, so the queues are drained and the run
    // loop turned before the untouched files are checked.
    DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(2));
    RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(readTextFile(mirror("one.m4a")), "cloud one");
    EXPECT_EQ(readTextFile(mirror("two.m4a")), "cloud two");
    EXPECT_EQ(readTextFile(mirror("missing.m4a")), "earlier mirror");
    EXPECT_EQ(readTextFile(mirror("edited.m4a")), "edited here");
}

} // namespace

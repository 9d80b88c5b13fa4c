#include "cloud/drive/OlderDriveBrowserTestSupport.h"

#include "support/ManualTime.h"

namespace {

using FileListingPagesTest = OlderDriveBrowserTest;

const std::string unavailable = R"({"error": {"code": 503, "message": "Backend Error"}})";

std::string pageToken(const RecordedRequest& request) {
    const auto token = request.queryItems.find("pageToken");
    return token == request.queryItems.end() ? "(none)" : token->second;
}

TEST_F(FileListingPagesTest, EveryPageOfTheFolderIsListedInOrder) {
    fake().setPageSize(2);
    for (const auto* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"})
        fake().addFile("root", name, name);
    showRoot();
    ASSERT_TRUE(untilListed(0, 5));
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"}));
    const auto requests = listings();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(pageToken(requests[0]), "(none)");
    EXPECT_EQ(pageToken(requests[1]), "2");
    EXPECT_EQ(pageToken(requests[2]), "4");
    for (const auto& request : requests) {
        EXPECT_EQ(request.queryItems.find("q")->second, "'root' in parents");
        EXPECT_EQ(request.queryItems.find("fields")->second, FileListingViewController::listingFields);
    }
}

TEST_F(FileListingPagesTest, AListingTheServiceRefusesForAMomentIsSentAgainAfterAWait) {
    ManualTime time;
    fake().addFile("root", "a.mp3", "a");
    auto root = showRoot();
    ASSERT_TRUE(untilListed(0, 1));

    // One 503: the second attempt comes after 1 s and lists.
    fake().addFile("root", "b.mp3", "b");
    fake().driveServer().answerNextRequestsWith(1, 503, unavailable);
    const auto before = fake().driveServer().requestCount();
    root->loadDriveFiles();
    ASSERT_TRUE(untilDriveRequests(before + 1));
    time.advance(0.9);
    ASSERT_TRUE(untilDriveRequests(before + 1));
    EXPECT_EQ(fake().driveServer().requestCount(), before + 1);
    time.advance(0.1);
    ASSERT_TRUE(untilListed(0, 2));
    EXPECT_EQ(fake().driveServer().requestCount(), before + 2);

    // Three 503s: the third answer ends the listing and the rows stay.
    fake().addFile("root", "c.mp3", "c");
    fake().driveServer().answerNextRequestsWith(3, 503, unavailable);
    root->loadDriveFiles();
    ASSERT_TRUE(untilDriveRequests(before + 3));
    time.advance(1);
    ASSERT_TRUE(untilDriveRequests(before + 4));
    time.advance(2);
    ASSERT_TRUE(untilDriveRequests(before + 5));
    time.advance(4);
    driver.settle();
    EXPECT_EQ(fake().driveServer().requestCount(), before + 5);
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
}

TEST_F(FileListingPagesTest, AServiceRepeatingAPageTokenEndsTheListing) {
    fake().addFile("root", "a.mp3", "a");
    auto root = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    const std::string looping =
        R"({"files": [{"id": "x", "name": "loop.mp3", "mimeType": "audio/mpeg"}], "nextPageToken": "again"})";
    fake().driveServer().answerNextRequestsWith(3, 200, looping);
    const auto before = fake().driveServer().requestCount();
    root->loadDriveFiles();
    ASSERT_TRUE(untilDriveRequests(before + 2));
    driver.settle();
    EXPECT_EQ(fake().driveServer().requestCount(), before + 2);
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.mp3"}));
}

} // namespace

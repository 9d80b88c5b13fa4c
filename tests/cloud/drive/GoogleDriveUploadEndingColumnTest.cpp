#include "GoogleDriveBrowserTestSupport.h"

#include "support/UploadEndingTable.h"
#include "support/cloud/FakeGoogleDrive.h"

namespace {

// The Google Drive column of the table of upload endings: the browser's upload button against the fake,
// whose upload address ends the file's body as the case says. The browser updates a file of the same name
// in place (files.update) and creates one otherwise; a file this long goes up as a resumable upload.
class GoogleDriveUploadEndingColumnTest : public GoogleDriveBrowserTest,
                                          public testing::WithParamInterface<UploadEndingCase> {
  protected:
    ServiceFiles files() {
        ServiceFiles files;
        for (const auto& entry : fake().children("root"))
            if (!entry.trashed && entry.mimeType != FakeGoogleDrive::folderMimeType)
                files.emplace(entry.name, entry.content);
        return files;
    }
    // The browser lists its folder again once its uploads have ended (and tells a failure).
    std::size_t listings() {
        std::size_t count = 0;
        for (const auto& request : driveRequests())
            if (request.method == "GET" && request.path == "/drive/v3/files") {
                const auto query = request.queryItems.find("q");
                if (query == request.queryItems.end() || query->second.find("name =") == std::string::npos)
                    ++count;
            }
        return count;
    }
};

TEST_P(GoogleDriveUploadEndingColumnTest, Cell) {
    const UploadEndingCase& endingCase = GetParam();
    if (endingCase.copyThere) fake().addFile("root", uploadedName, olderCopy);
    const ServiceFiles before = files();
    showRoot({recording(uploadedName, uploadedBytes(endingCase))});
    ASSERT_TRUE(until([&] { return listings() > 0; }));
    ASSERT_TRUE(untilListed(0, before.size()));
    const std::size_t listedBefore = listings();
    armUploadEnding(fake().driveServer(), endingCase, "", "/upload/drive/v3/files",
                    {403, R"({"error": {"code": 403, "message": "The user's Drive storage quota has been )"
                          R"(exceeded.", "errors": [{"reason": "storageQuotaExceeded"}]}})"});
    ASSERT_TRUE(driver.tap("drive.uploadButton"));
    ASSERT_TRUE(endUpload(
        fake().driveServer(), endingCase,
        [&] { return alertTitle() == "Failed To Upload item" || listings() > listedBefore; },
        [&](const auto& predicate) { return bool(until(predicate)); }));
    expectFilesAfter(endingCase, before, files(), OverACopy::replaces);
}

INSTANTIATE_TEST_SUITE_P(UploadEndings, GoogleDriveUploadEndingColumnTest,
                         testing::ValuesIn(uploadEndingTable()), UploadEndingCaseName());

} // namespace

#include "DropBoxBrowserTestSupport.h"

#include "platform/kits/dropbox/DBClientsManager.h"
#include "support/UploadEndingTable.h"
#include "support/cloud/FakeDropbox.h"

namespace {

// The Dropbox column of the table of upload endings: the browser's upload button against the fake, whose
// content host ends the upload's body as the case says. The browser uploads in overwrite mode.
class DropBoxUploadEndingColumnTest : public DropBoxBrowserTest,
                                      public testing::WithParamInterface<UploadEndingCase> {
  protected:
    ServiceFiles files() {
        ServiceFiles files;
        for (const auto& entry : fake().children(""))
            if (!entry.isFolder) files.emplace(entry.pathDisplay.substr(1), entry.content);
        return files;
    }

    // The cell, the bodies of the requests below that path ended as the case says.
    void run(const std::string& endedRequests) {
        const UploadEndingCase& endingCase = GetParam();
        if (endingCase.copyThere) fake().addFile(std::string("/") + uploadedName, olderCopy);
        const ServiceFiles before = files();
        auto browser = showRoot({writeRecording(uploadedName, uploadedBytes(endingCase))});
        ASSERT_TRUE(untilListed(0, before.size()));
        armUploadEnding(fake().contentServer(), endingCase, "POST", endedRequests,
                        {507, R"({"error_summary": "path/insufficient_space/", "error": {".tag": "path"}})"});
        ASSERT_TRUE(driver.tap("dropbox.uploadButton"));
        ASSERT_TRUE(endUpload(
            fake().contentServer(), endingCase,
            [&] { return browser->counter == 1 && alertTitle() != "Uploading..."; },
            [&](const auto& predicate) { return bool(until(predicate)); }));
        expectFilesAfter(endingCase, before, files(), OverACopy::replaces);
    }
};

TEST_P(DropBoxUploadEndingColumnTest, Cell) {
    run("/2/files/upload");
}

// A file longer than the request limit goes up through an upload session, which makes the file only at
// its finish: the limit lowered, the session's last request is ended (a quit while its first one comes).
TEST_P(DropBoxUploadEndingColumnTest, SessionCell) {
    DBAppConfiguration configuration = service->configuration();
    configuration.uploadRequestLimit = configuration.uploadSessionChunkBytes = 128 * 1024;
    DBClientsManager::setupWithAppKey(configuration);
    run(GetParam().ending == UploadEnding::Quit ? "/2/files/upload_session/start"
                                                : "/2/files/upload_session/finish");
}

INSTANTIATE_TEST_SUITE_P(UploadEndings, DropBoxUploadEndingColumnTest, testing::ValuesIn(uploadEndingTable()),
                         UploadEndingCaseName());

} // namespace

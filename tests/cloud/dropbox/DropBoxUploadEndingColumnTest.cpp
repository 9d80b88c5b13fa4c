#include "DropBoxBrowserTestSupport.h"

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
};

TEST_P(DropBoxUploadEndingColumnTest, Cell) {
    const UploadEndingCase& endingCase = GetParam();
    if (endingCase.copyThere) fake().addFile(std::string("/") + uploadedName, olderCopy);
    const ServiceFiles before = files();
    auto browser = showRoot({writeRecording(uploadedName, uploadedBytes(endingCase))});
    ASSERT_TRUE(untilListed(0, before.size()));
    armUploadEnding(fake().contentServer(), endingCase, "POST", "/2/files/upload",
                    {507, R"({"error_summary": "path/insufficient_space/", "error": {".tag": "path"}})"});
    ASSERT_TRUE(driver.tap("dropbox.uploadButton"));
    ASSERT_TRUE(endUpload(
        fake().contentServer(), endingCase,
        [&] { return browser->counter == 1 && alertTitle() != "Uploading..."; },
        [&](const auto& predicate) { return bool(until(predicate)); }));
    expectFilesAfter(endingCase, before, files(), OverACopy::replaces);
}

INSTANTIATE_TEST_SUITE_P(UploadEndings, DropBoxUploadEndingColumnTest, testing::ValuesIn(uploadEndingTable()),
                         UploadEndingCaseName());

} // namespace

#include "ODXBrowserTestSupport.h"

#include "support/UploadEndingTable.h"
#include "support/cloud/FakeMicrosoftGraph.h"

namespace {

// The OneDrive column of the table of upload endings: the browser's upload button against the fake, whose
// Graph host ends the content's body as the case says. The browser puts the content at the name, replacing
// a file there.
class ODXUploadEndingColumnTest : public ODXBrowserTest,
                                  public testing::WithParamInterface<UploadEndingCase> {
  protected:
    ServiceFiles files(const std::string& folderID) {
        ServiceFiles files;
        for (const auto& entry : fake().children(folderID))
            if (!entry.isFolder) files.emplace(entry.name, entry.content);
        return files;
    }
};

TEST_P(ODXUploadEndingColumnTest, Cell) {
    const UploadEndingCase& endingCase = GetParam();
    service->storeEarlierSignIn();
    const std::string music = fake().addFolder("root", "Music");
    if (endingCase.copyThere) fake().addFile(music, uploadedName, olderCopy);
    const ServiceFiles before = files(music);
    writeTextFile(documents() + "/" + uploadedName, uploadedBytes(endingCase));
    showRoot(std::make_shared<UploadList>(
        UploadList{std::make_shared<File>(URL::fileURLWithPath(documents() + "/" + uploadedName))}));
    ASSERT_TRUE(untilRows(1));
    auto browser = openFolder("Music");
    ASSERT_TRUE(browser);
    ASSERT_TRUE(untilRows(before.size()));
    armUploadEnding(
        fake().graphServer(), endingCase, "PUT", "/v1.0/me/drive/",
        {507, R"({"error": {"code": "quotaLimitReached", "message": "Insufficient Space Available"}})"});
    ASSERT_TRUE(driver.tap("onedrive.uploadButton"));
    // The browser goes once every upload was stored; a failure is told.
    ASSERT_TRUE(endUpload(
        fake().graphServer(), endingCase,
        [&] { return topBrowser() != browser || alertTitle() == "Failed To Upload item"; },
        [&](const auto& predicate) { return bool(until(predicate)); }));
    expectFilesAfter(endingCase, before, files(music), OverACopy::replaces);
}

INSTANTIATE_TEST_SUITE_P(UploadEndings, ODXUploadEndingColumnTest, testing::ValuesIn(uploadEndingTable()),
                         UploadEndingCaseName());

} // namespace

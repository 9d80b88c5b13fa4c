#include "cloud/sugarsync/SugarsyncScreenTestSupport.h"

#include "shared/File.h"
#include "support/UploadEndingTable.h"

namespace {

// The SugarSync column of the table of upload endings: the browser's upload button against the fake, which
// ends the file's data (PUT .../data) as the case says. SugarSync holds files by their resources, so two
// files may have one name: a new upload goes beside a copy at its name. The upload's entry is made under a
// hidden name and named once whole; removing it needs the main loop, which no longer runs once the device
// ends, so a quit may leave it hidden.
class SugarsyncUploadEndingColumnTest : public SugarsyncScreenTest,
                                        public testing::WithParamInterface<UploadEndingCase> {
  protected:
    void SetUp() override {
        SugarsyncScreenTest::SetUp();
        storeSignIn();
    }
    // A file made without data yet is an empty file at its name.
    ServiceFiles files(const std::string& folderURL) {
        ServiceFiles files;
        for (const auto& entry : service->children(folderURL))
            if (!entry.isFolder) files.emplace(entry.name, service->storedBytes(entry.url).value_or(""));
        return files;
    }
};

TEST_P(SugarsyncUploadEndingColumnTest, Cell) {
    const UploadEndingCase& endingCase = GetParam();
    const std::string takes = service->addFolder(service->magicBriefcaseURL(), "Takes");
    if (endingCase.copyThere) service->addFile(takes, uploadedName, "audio/mpeg", olderCopy);
    const ServiceFiles before = files(takes);
    writeTextFile(documents() + "/" + uploadedName, uploadedBytes(endingCase));
    showRoot(std::make_shared<UploadList>(
        UploadList{std::make_shared<File>(URL::fileURLWithPath(documents() + "/" + uploadedName))}));
    ASSERT_TRUE(openFolder("Takes"));
    armUploadEnding(service->server(), endingCase, "PUT", "/file/",
                    {500, "Internal Server Error", "text/plain"});
    ASSERT_TRUE(driver.tap("sugarsync.upload"));
    // The browser closes after its last file, however it went.
    ASSERT_TRUE(endUpload(
        service->server(), endingCase, [&] { return closed(); },
        [&](const auto& predicate) { return bool(until(predicate)); }));
    ASSERT_TRUE(untilQuiet());
    expectFilesAfter(endingCase, before, files(takes), OverACopy::goesBesideIt);
}

INSTANTIATE_TEST_SUITE_P(UploadEndings, SugarsyncUploadEndingColumnTest,
                         testing::ValuesIn(uploadEndingTable()), UploadEndingCaseName());

} // namespace

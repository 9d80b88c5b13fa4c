#include "BoxBrowserTestSupport.h"

#include "support/UploadEndingTable.h"

namespace {

// The Box column of the table of upload endings: the Box browser's "Upload Files" against the fake, whose
// upload host ends the multipart body as the case says. Box refuses a second file of a name (409), so a
// copy at the name stays.
class BoxUploadEndingColumnTest : public BoxBrowserTest,
                                  public testing::WithParamInterface<UploadEndingCase> {
  protected:
    std::string alertTitle() {
        auto alert = driver->alert();
        return alert ? alert->alertTitle.value_or("") : "";
    }
    ServiceFiles files() {
        ServiceFiles files;
        for (const auto& item : fake.store().children("0"))
            if (item.type == "file") files.emplace(item.name, item.content);
        return files;
    }
};

TEST_P(BoxUploadEndingColumnTest, Cell) {
    const UploadEndingCase& endingCase = GetParam();
    signIn();
    if (endingCase.copyThere) fake.store().createItem("0", uploadedName, "file", olderCopy);
    const ServiceFiles before = files();
    auto screen = open("0", true, {recording(uploadedName, uploadedBytes(endingCase))});
    ASSERT_TRUE(screen);
    const std::size_t listings = apiRequests("GET", "/2.0/folders/0/items");
    armUploadEnding(fake.uploadServer(), endingCase, "POST", "/api/2.0/files/content",
                    {507, R"({"type": "error", "status": 507, "code": "insufficient_storage", )"
                          R"("message": "Insufficient Storage"})"});
    ASSERT_TRUE(driver->tap("box.menu"));
    ASSERT_TRUE(driver->chooseMenuItem("Upload Files"));
    // The browser lists the folder again after its uploads; a failure is told.
    ASSERT_TRUE(endUpload(
        fake.uploadServer(), endingCase,
        [&] {
            return alertTitle() == "Upload failed" ||
                   (apiRequests("GET", "/2.0/folders/0/items") > listings && !hudShown());
        },
        [&](const auto& predicate) { return until(predicate); }));
    expectFilesAfter(endingCase, before, files(), OverACopy::isRefused);
}

INSTANTIATE_TEST_SUITE_P(UploadEndings, BoxUploadEndingColumnTest, testing::ValuesIn(uploadEndingTable()),
                         UploadEndingCaseName());

} // namespace

#include "DropBoxBrowserTestSupport.h"

#include "support/HostileAnswerTable.h"

#include <chrono>
#include <filesystem>

namespace {

constexpr std::size_t dropBoxListedBytes = 4000;

// The Dropbox column of the table of hostile answers: the browser's own buttons and row menu against the
// fake service, whose servers answer well until the case turns their hostile manner on, just before the
// step.
class DropBoxHostileAnswerColumnTest : public DropBoxBrowserTest,
                                       public testing::WithParamInterface<HostileCase> {
  protected:
    void turnServicesHostile(HostileAnswer answer) {
        turnHostile(fake().apiServer(), answer, dropBoxListedBytes / 2);
        turnHostile(fake().contentServer(), answer, dropBoxListedBytes / 2);
    }

    bool endsWithinLimit(const std::function<bool()>& ended) {
        return stepEndsWithinLimit([&] { return until(ended); });
    }

    HostileOutcome run(const HostileCase& hostileCase) {
        HostileOutcome outcome;
        fake().addFile("/take.mp3", std::string(dropBoxListedBytes, 't'));
        const auto told = [&] { return alertTitle() + ": " + alertMessage(); };
        if (hostileCase.step == RoadStep::Listing) {
            turnServicesHostile(hostileCase.answer);
            auto browser = showRoot();
            outcome.endedWithinLimit =
                endsWithinLimit([&] { return !alertTitle().empty() || !browser->arrFiles.empty(); });
            outcome.told = told();
            // A refusal Dropbox names for the route (409) has its own title.
            outcome.failureTold =
                alertTitle() == "Generic request error" || alertTitle() == "Route-specific error";
            outcome.keptOrReportedDone = !browser->arrFiles.empty();
            return outcome;
        }
        const bool uploads = hostileCase.step == RoadStep::Upload;
        auto browser =
            showRoot(uploads ? std::vector<std::string>{writeRecording("up.mp3", std::string(3000, 'u'))}
                             : std::vector<std::string>{});
        EXPECT_TRUE(untilListed(0, 1));
        const std::size_t listedBefore = listings();
        turnServicesHostile(hostileCase.answer);
        switch (hostileCase.step) {
        case RoadStep::Upload:
            EXPECT_TRUE(driver.tap("dropbox.uploadButton"));
            outcome.endedWithinLimit =
                endsWithinLimit([&] { return browser->counter == 1 && alertTitle() != "Uploading..."; });
            (void)until([&] { return !alertTitle().empty(); });
            outcome.told = told();
            outcome.failureTold = alertTitle() == "Failed To Upload item";
            outcome.keptOrReportedDone = !outcome.failureTold;
            break;
        case RoadStep::Download:
            EXPECT_TRUE(chooseRowAction(0, "Download"));
            outcome.endedWithinLimit = endsWithinLimit([&] {
                return alertTitle() == "Error" || std::filesystem::exists(documents() + "/take.mp3");
            });
            outcome.told = told();
            outcome.failureTold = alertTitle() == "Error";
            outcome.keptOrReportedDone = std::filesystem::exists(documents() + "/take.mp3");
            break;
        case RoadStep::NewFolder:
            EXPECT_TRUE(driver.tap("dropbox.addFolderButton"));
            EXPECT_TRUE(untilAlert("Add Folder"));
            typeIntoPrompt("Takes");
            EXPECT_TRUE(driver.tapAlertButton("OK"));
            outcome.endedWithinLimit =
                endsWithinLimit([&] { return alertTitle() == "Error" || alertTitle() == "Success"; });
            outcome.told = told();
            outcome.failureTold = alertTitle() == "Error";
            outcome.keptOrReportedDone = alertTitle() == "Success";
            break;
        case RoadStep::Delete:
        case RoadStep::Rename:
            if (hostileCase.step == RoadStep::Delete) {
                EXPECT_TRUE(chooseRowAction(0, "Delete"));
                EXPECT_TRUE(driver.tapAlertButton("Delete"));
                EXPECT_TRUE(untilAlert("take.mp3"));
                EXPECT_TRUE(driver.tapAlertButton("Delete"));
            } else {
                EXPECT_TRUE(chooseRowAction(0, "Rename"));
                typeIntoPrompt("other");
                EXPECT_TRUE(driver.tapAlertButton("OK"));
            }
            outcome.endedWithinLimit =
                endsWithinLimit([&] { return alertTitle() == "Error" || listings() > listedBefore; });
            outcome.told = told();
            outcome.failureTold = alertTitle() == "Error";
            // A file deleted or renamed is followed by the folder listed again.
            outcome.keptOrReportedDone = listings() > listedBefore;
            break;
        case RoadStep::Listing:
            break;
        }
        // The body bytes the server sent before the road ended the download.
        if (hostileCase.answer == HostileAnswer::BodyWithoutEnd)
            outcome.endlessBodyBytesSent = fake().contentServer().endlessBodyBytesSent();
        return outcome;
    }

    HostileLimits limits;
};

TEST_P(DropBoxHostileAnswerColumnTest, Cell) {
    runHostileCell(GetParam(), httpRoadNotApplicable,
                   [&](const HostileCase& hostileCase) { return run(hostileCase); });
}

INSTANTIATE_TEST_SUITE_P(HostileAnswers, DropBoxHostileAnswerColumnTest,
                         testing::ValuesIn(hostileAnswerTable()), HostileCaseName());

} // namespace

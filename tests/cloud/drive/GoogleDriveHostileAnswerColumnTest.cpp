#include "GoogleDriveBrowserTestSupport.h"

#include "support/HostileAnswerTable.h"

#include <filesystem>

namespace {

constexpr std::size_t driveListedBytes = 4000;

// The requests of each step: the hostile answers are aimed at them, so the step's own request meets them
// (an upload's duplicate query and the listing after it are answered well).
std::optional<std::pair<std::string, std::string>> driveStepRequests(RoadStep step) {
    switch (step) {
    case RoadStep::Upload:
        return std::pair<std::string, std::string>{"", "/upload/drive/v3/files"};
    case RoadStep::Download:
        return std::pair<std::string, std::string>{"GET", "/drive/v3/files/"};
    case RoadStep::Listing:
        return std::nullopt;
    case RoadStep::NewFolder:
        return std::pair<std::string, std::string>{"POST", "/drive/v3/files"};
    case RoadStep::Delete:
        return std::pair<std::string, std::string>{"DELETE", "/drive/v3/files/"};
    case RoadStep::Rename:
        return std::pair<std::string, std::string>{"PATCH", "/drive/v3/files/"};
    }
    return std::nullopt;
}

// The Google Drive column of the table of hostile answers: the browser's own buttons, prompts and members
// against the fake Google, whose Drive server answers well until the case turns its hostile manner on,
// aimed at the step's request, just before the step.
class GoogleDriveHostileAnswerColumnTest : public GoogleDriveBrowserTest,
                                           public testing::WithParamInterface<HostileCase> {
  protected:
    void turnDriveHostile(const HostileCase& hostileCase) {
        fake().driveServer().aimHostileAnswersAt(driveStepRequests(hostileCase.step));
        turnHostile(fake().driveServer(), hostileCase.answer, driveListedBytes / 2);
    }
    std::string told() { return alertTitle() + ": " + alertMessage(); }
    bool keptInDocuments() {
        for (const auto& entry : std::filesystem::directory_iterator(documents()))
            if (entry.path().filename().string().starts_with("take")) return true;
        return false;
    }

    HostileOutcome run(const HostileCase& hostileCase) {
        HostileOutcome outcome;
        fake().addFile("root", "take.mp3", std::string(driveListedBytes, 't'));
        if (hostileCase.step == RoadStep::Listing) {
            turnDriveHostile(hostileCase);
            auto browser = showRoot();
            outcome.endedWithinLimit = stepEndsWithinLimit(
                [&] { return until([&] { return !alertTitle().empty() || !browser->arrFiles.empty(); }); });
            outcome.told = told();
            outcome.failureTold = alertTitle() == "Google Drive";
            outcome.keptOrReportedDone = !browser->arrFiles.empty();
            return outcome;
        }
        const bool uploads = hostileCase.step == RoadStep::Upload;
        auto browser =
            showRoot(uploads ? std::vector<std::string>{recording("up.mp3", std::string(3000, 'u'))}
                             : std::vector<std::string>{});
        EXPECT_TRUE(untilListed(0, 1));
        turnDriveHostile(hostileCase);
        switch (hostileCase.step) {
        case RoadStep::Upload:
            EXPECT_TRUE(driver.tap("drive.uploadButton"));
            outcome.endedWithinLimit = stepEndsWithinLimit([&] {
                return until(
                    [&] { return alertTitle() == "Failed To Upload item" || fileNames().size() == 2; });
            });
            outcome.told = told();
            outcome.failureTold = alertTitle() == "Failed To Upload item";
            // The browser lists the folder again after its uploads; without a word, every file was stored.
            outcome.keptOrReportedDone = !outcome.failureTold;
            break;
        case RoadStep::Download:
            browser->downloadFile(browser->arrFiles.front());
            outcome.endedWithinLimit = stepEndsWithinLimit([&] {
                return until([&] { return alertTitle() == "Error" || alertTitle() == "Google Drive"; });
            });
            outcome.told = told();
            outcome.failureTold = alertTitle() == "Error";
            outcome.keptOrReportedDone = alertTitle() == "Google Drive" || keptInDocuments();
            break;
        case RoadStep::NewFolder:
            EXPECT_TRUE(driver.tap("drive.addButton"));
            EXPECT_TRUE(untilAlert("Create Folder"));
            typeIntoPrompt("Takes");
            EXPECT_TRUE(driver.tapAlertButton("OK"));
            outcome.endedWithinLimit = stepEndsWithinLimit([&] {
                return until([&] { return alertTitle() == "Error" || console.contains("Folder created: "); });
            });
            outcome.told = told();
            outcome.failureTold = alertTitle() == "Error";
            outcome.keptOrReportedDone = console.contains("Folder created: ");
            break;
        case RoadStep::Delete:
            browser->confirmDelete(browser->arrFiles.front());
            EXPECT_TRUE(untilAlert("take.mp3"));
            EXPECT_TRUE(driver.tapAlertButton("Delete"));
            outcome.endedWithinLimit = stepEndsWithinLimit([&] {
                return until([&] { return console.contains("Delete error: ") || fileNames().empty(); });
            });
            // The browser tells a delete that failed by its console line, as its screen has it.
            outcome.told = console.contains("Delete error: ") ? "console: Delete error" : told();
            outcome.failureTold = console.contains("Delete error: ");
            outcome.keptOrReportedDone = fileNames().empty();
            break;
        case RoadStep::Rename:
            browser->promptForRename(browser->arrFiles.front());
            EXPECT_TRUE(untilAlert("Rename File"));
            typeIntoPrompt("other");
            EXPECT_TRUE(driver.tapAlertButton("OK"));
            outcome.endedWithinLimit = stepEndsWithinLimit([&] {
                return until(
                    [&] { return console.contains("Rename error: ") || console.contains("Renamed to: "); });
            });
            // The browser tells a rename that failed by its console line, as its screen has it.
            outcome.told = console.contains("Rename error: ") ? "console: Rename error" : told();
            outcome.failureTold = console.contains("Rename error: ");
            outcome.keptOrReportedDone = console.contains("Renamed to: ");
            break;
        case RoadStep::Listing:
            break;
        }
        // The body bytes the server sent before the road ended the download.
        if (hostileCase.answer == HostileAnswer::BodyWithoutEnd)
            outcome.endlessBodyBytesSent = fake().driveServer().endlessBodyBytesSent();
        return outcome;
    }

    HostileLimits limits;
};

std::optional<std::string> driveNotApplicable(const HostileCase& hostileCase) {
    if (auto reason = httpRoadNotApplicable(hostileCase)) return reason;
    return std::nullopt;
}

TEST_P(GoogleDriveHostileAnswerColumnTest, Cell) {
    runHostileCell(GetParam(), driveNotApplicable,
                   [&](const HostileCase& hostileCase) { return run(hostileCase); });
}

INSTANTIATE_TEST_SUITE_P(HostileAnswers, GoogleDriveHostileAnswerColumnTest,
                         testing::ValuesIn(hostileAnswerTable()), HostileCaseName());

} // namespace

#include "ODXBrowserTestSupport.h"

#include "support/HostileAnswerTable.h"

#include <filesystem>

namespace {

constexpr std::size_t oneDriveListedBytes = 4000;

using Aim = std::optional<std::pair<std::string, std::string>>;

// The Graph requests of each step: the hostile answers are aimed at them, so the step's own request meets
// them and the listings around it are answered well. A download's content comes from the download host,
// which is turned hostile whole.
Aim graphStepRequests(RoadStep step) {
    switch (step) {
    case RoadStep::Upload:
        return Aim{{"PUT", "/v1.0/"}};
    case RoadStep::Download:
        return Aim{{"GET", "/nothing-of-the-graph"}};
    case RoadStep::Listing:
        return std::nullopt;
    case RoadStep::NewFolder:
        return Aim{{"POST", "/v1.0/"}};
    case RoadStep::Delete:
        return Aim{{"DELETE", "/v1.0/"}};
    case RoadStep::Rename:
        return Aim{{"PATCH", "/v1.0/"}};
    }
    return std::nullopt;
}

bool oneDriveFailureTitle(const std::string& title) {
    return title == "Uh oh, an error occurred!" || title == "Oops, we sent a bad request!" ||
           title == "Failed To Upload item";
}

// The OneDrive column of the table of hostile answers: the browser's own buttons, action sheets and
// prompts against the fake Graph service, which answers well until the case turns the step's requests
// hostile, just before the step.
class ODXHostileAnswerColumnTest : public ODXBrowserTest, public testing::WithParamInterface<HostileCase> {
  protected:
    void SetUp() override {
        ODXBrowserTest::SetUp();
        service->storeEarlierSignIn();
    }
    void turnGraphHostile(const HostileCase& hostileCase) {
        fake().graphServer().aimHostileAnswersAt(graphStepRequests(hostileCase.step));
        turnHostile(fake().graphServer(), hostileCase.answer, oneDriveListedBytes / 2);
        if (hostileCase.step == RoadStep::Download)
            turnHostile(fake().downloadServer(), hostileCase.answer, oneDriveListedBytes / 2);
    }
    std::string told() { return alertTitle() + ": " + alertMessage(); }
    bool ended(const std::function<bool()>& done) {
        return stepEndsWithinLimit(
            [&] { return until([&] { return oneDriveFailureTitle(alertTitle()) || done(); }); });
    }
    void chooseAction(const std::string& sheet, const std::string& action) {
        ASSERT_TRUE(driver.tap("onedrive.actionsButton"));
        ASSERT_EQ(alertTitle(), sheet);
        ASSERT_TRUE(driver.tapAlertButton(action));
        driver.settle();
    }

    HostileOutcome run(const HostileCase& hostileCase) {
        HostileOutcome outcome;
        const std::string music = fake().addFolder("root", "Music");
        fake().addFile(music, "take.mp3", std::string(oneDriveListedBytes, 't'));
        writeTextFile(documents() + "/up.mp3", std::string(3000, 'u'));
        const auto uploads = std::make_shared<UploadList>(
            UploadList{std::make_shared<File>(URL::fileURLWithPath(documents() + "/up.mp3"))});
        auto root = showRoot(hostileCase.step == RoadStep::Upload ? uploads : nullptr);
        EXPECT_TRUE(untilRows(1));
        if (hostileCase.step == RoadStep::Listing) turnGraphHostile(hostileCase);
        auto browser = openFolder("Music");
        if (!browser) return outcome;
        if (hostileCase.step == RoadStep::Listing) {
            outcome.endedWithinLimit = ended([&] { return !browser->itemsLookup.empty(); });
            outcome.told = told();
            outcome.failureTold = oneDriveFailureTitle(alertTitle());
            outcome.keptOrReportedDone = !browser->itemsLookup.empty();
            return outcome;
        }
        EXPECT_TRUE(untilRows(1));
        turnGraphHostile(hostileCase);
        switch (hostileCase.step) {
        case RoadStep::Upload:
            EXPECT_TRUE(driver.tap("onedrive.uploadButton"));
            outcome.endedWithinLimit = ended([&] { return topBrowser() != browser; });
            outcome.told = told();
            outcome.failureTold = alertTitle() == "Failed To Upload item";
            // The browser goes once every upload was stored.
            outcome.keptOrReportedDone = topBrowser() != browser;
            break;
        case RoadStep::Download:
            EXPECT_TRUE(driver.tapRow(0, 0));
            EXPECT_TRUE(driver.tapAlertButton("Yes"));
            outcome.endedWithinLimit =
                ended([&] { return std::filesystem::exists(documents() + "/take.mp3"); });
            outcome.told = told();
            outcome.failureTold = oneDriveFailureTitle(alertTitle());
            outcome.keptOrReportedDone = std::filesystem::exists(documents() + "/take.mp3");
            break;
        case RoadStep::NewFolder:
            EXPECT_TRUE(driver.tap("onedrive.newFolderButton"));
            typeIntoPrompt("Takes");
            EXPECT_TRUE(driver.tapAlertButton("OK"));
            outcome.endedWithinLimit = ended([&] { return rowTitles().size() == 2; });
            outcome.told = told();
            outcome.failureTold = oneDriveFailureTitle(alertTitle());
            outcome.keptOrReportedDone = rowTitles().size() == 2;
            break;
        case RoadStep::Delete:
            // The browser deletes the folder it shows.
            chooseAction("Folder Actions!", "Delete");
            EXPECT_TRUE(driver.tapAlertButton("Delete"));
            outcome.endedWithinLimit = ended([&] { return topBrowser() != browser; });
            outcome.told = told();
            outcome.failureTold = oneDriveFailureTitle(alertTitle());
            outcome.keptOrReportedDone = topBrowser() != browser;
            break;
        case RoadStep::Rename:
            chooseAction("Folder Actions!", "Select Stuff");
            EXPECT_TRUE(driver.tapRow(0, 0));
            EXPECT_TRUE(driver.tapAlertButton("No"));
            chooseAction("Item Actions!", "Rename");
            typeIntoPrompt("better.mp3");
            EXPECT_TRUE(driver.tapAlertButton("Rename"));
            outcome.endedWithinLimit =
                ended([&] { return alertTitle().find(" renamed to ") != std::string::npos; });
            outcome.told = told();
            outcome.failureTold = oneDriveFailureTitle(alertTitle());
            outcome.keptOrReportedDone = alertTitle().find(" renamed to ") != std::string::npos;
            break;
        case RoadStep::Listing:
            break;
        }
        // The body bytes the server sent before the road ended the download.
        if (hostileCase.answer == HostileAnswer::BodyWithoutEnd)
            outcome.endlessBodyBytesSent = fake().downloadServer().endlessBodyBytesSent();
        return outcome;
    }

    HostileLimits limits;
};

TEST_P(ODXHostileAnswerColumnTest, Cell) {
    runHostileCell(GetParam(), httpRoadNotApplicable,
                   [&](const HostileCase& hostileCase) { return run(hostileCase); });
}

INSTANTIATE_TEST_SUITE_P(HostileAnswers, ODXHostileAnswerColumnTest, testing::ValuesIn(hostileAnswerTable()),
                         HostileCaseName());

} // namespace

#include "cloud/sugarsync/SugarsyncScreenTestSupport.h"

#include "support/ConsoleCapture.h"
#include "support/HostileAnswerTable.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr std::size_t sugarSyncListedBytes = 4000;

using Aim = std::optional<std::pair<std::string, std::string>>;

// The requests of each step: the hostile answers are aimed at them, so the step's own request meets them
// (an upload's file creation and the sign-in are answered well).
Aim sugarSyncStepRequests(RoadStep step) {
    switch (step) {
    case RoadStep::Upload:
        return Aim{{"PUT", "/file/"}};
    case RoadStep::Download:
        return Aim{{"GET", "/file/"}};
    case RoadStep::NewFolder:
        return Aim{{"POST", "/folder/"}};
    case RoadStep::Listing: // aimed at each of its requests in turn (SugarsyncHostileListingTest)
    case RoadStep::Delete:
    case RoadStep::Rename:
        break;
    }
    return std::nullopt;
}

// The SugarSync column of the table of hostile answers: the browsers' own toolbar, rows and prompts against
// the fake service, which answers well until the case turns the step's requests hostile, just before the
// step.
class SugarsyncHostileAnswerColumnTest : public SugarsyncScreenTest,
                                         public testing::WithParamInterface<HostileCase> {
  protected:
    void SetUp() override {
        SugarsyncScreenTest::SetUp();
        storeSignIn();
    }
    void turnServiceHostile(const HostileCase& hostileCase) {
        service->server().aimHostileAnswersAt(sugarSyncStepRequests(hostileCase.step));
        turnHostile(service->server(), hostileCase.answer, sugarSyncListedBytes / 2);
    }
    bool errorShown() const {
        const auto texts = alertViewTexts();
        return std::any_of(texts.begin(), texts.end(),
                           [](const std::string& text) { return text.starts_with("Error / "); }) ||
               (driver.alert() && driver.alert()->alertTitle == "Error");
    }
    std::string told() const {
        std::string text;
        for (const auto& shown : alertViewTexts())
            text += shown + "; ";
        if (auto alert = driver.alert())
            text += alert->alertTitle.value_or("") + " / " + alert->message.value_or("");
        return text;
    }

    HostileOutcome run(const HostileCase& hostileCase) {
        HostileOutcome outcome;
        const std::string briefcase = service->magicBriefcaseURL();
        const std::string takes = service->addFolder(briefcase, "Takes");
        service->addFile(takes, "take.mp3", "audio/mpeg", std::string(sugarSyncListedBytes, 't'));
        std::shared_ptr<UploadList> uploads;
        if (hostileCase.step == RoadStep::Upload) {
            writeTextFile(documents() + "/up.mp3", std::string(3000, 'u'));
            uploads = std::make_shared<UploadList>(
                UploadList{std::make_shared<File>(URL::fileURLWithPath(documents() + "/up.mp3"))});
        }
        showRoot(uploads);
        auto browser = openFolder("Takes");
        EXPECT_EQ(fileTitles(), std::vector<std::string>{"take.mp3"});
        turnServiceHostile(hostileCase);
        switch (hostileCase.step) {
        case RoadStep::Upload:
            EXPECT_TRUE(driver.tap("sugarsync.upload"));
            outcome.endedWithinLimit = stepEndsWithinLimit([&] { return until([&] { return closed(); }); });
            outcome.told = told();
            outcome.failureTold = errorShown();
            // The browser closes after its last file; without a word, every file was stored.
            outcome.keptOrReportedDone = closed() && !errorShown();
            break;
        case RoadStep::Download:
            EXPECT_TRUE(driver.tapRow(1, 0));
            EXPECT_TRUE(driver.tapAlertButton("Yes"));
            outcome.endedWithinLimit = stepEndsWithinLimit([&] {
                return until(
                    [&] { return errorShown() || std::filesystem::exists(documents() + "/take.mp3"); });
            });
            outcome.told = told();
            outcome.failureTold = errorShown();
            outcome.keptOrReportedDone = std::filesystem::exists(documents() + "/take.mp3");
            break;
        case RoadStep::NewFolder: {
            EXPECT_TRUE(driver.tap("sugarsync.addFolder"));
            const auto& shown = UIApplication::sharedApplication().visibleAlertViews();
            EXPECT_EQ(shown.size(), 1u);
            if (shown.empty()) break;
            shown.front()->textFieldAtIndex(0)->text = "Interviews";
            EXPECT_TRUE(driver.tapAlertButton("OK"));
            outcome.endedWithinLimit = stepEndsWithinLimit(
                [&] { return until([&] { return errorShown() || !folderTitles().empty(); }); });
            outcome.told = told();
            outcome.failureTold = errorShown();
            outcome.keptOrReportedDone = !folderTitles().empty();
            break;
        }
        case RoadStep::Listing:
        case RoadStep::Delete:
        case RoadStep::Rename:
            ADD_FAILURE() << "not a step of this column";
            break;
        }
        // The body bytes the server sent before the road ended the download.
        if (hostileCase.answer == HostileAnswer::BodyWithoutEnd)
            outcome.endlessBodyBytesSent = service->server().endlessBodyBytesSent();
        return outcome;
    }

    HostileLimits limits;
    ConsoleCapture console;
};

std::optional<std::string> sugarSyncNotApplicable(const HostileCase& hostileCase) {
    if (hostileCase.step == RoadStep::Delete || hostileCase.step == RoadStep::Rename)
        return "the SugarSync browser deletes and renames nothing";
    if (hostileCase.step == RoadStep::Listing)
        return "a listing makes several requests: each has its own cell (SugarsyncHostileListingTest)";
    if (auto reason = httpRoadNotApplicable(hostileCase)) return reason;
    return std::nullopt;
}

TEST_P(SugarsyncHostileAnswerColumnTest, Cell) {
    runHostileCell(GetParam(), sugarSyncNotApplicable,
                   [&](const HostileCase& hostileCase) { return run(hostileCase); });
}

INSTANTIATE_TEST_SUITE_P(HostileAnswers, SugarsyncHostileAnswerColumnTest,
                         testing::ValuesIn(hostileAnswerTable()), HostileCaseName());

// The requests a listing makes. The root browser signs in (the refresh token), has the access token made,
// looks the user up and asks for its folder's contents; a sub-folder browser asks for its contents alone.
enum class ListingRequest { SignIn, AccessToken, User, RootContents, FolderContents };

std::string listingRequestName(ListingRequest request) {
    switch (request) {
    case ListingRequest::SignIn:
        return "SignIn";
    case ListingRequest::AccessToken:
        return "AccessToken";
    case ListingRequest::User:
        return "User";
    case ListingRequest::RootContents:
        return "RootContents";
    case ListingRequest::FolderContents:
        return "FolderContents";
    }
    return "?";
}

struct ListingCell {
    HostileCase hostileCase;
    ListingRequest request;
};

// Each listing case of the table against each request of a listing. A listing without end or inflating
// past its bounds is an answer of contents: the other requests' answers are no listing (an answer without
// end there ends at the answer limit, as the table's other cases show).
std::vector<ListingCell> listingCells() {
    std::vector<ListingCell> cells;
    for (const auto& hostileCase : hostileAnswerTable()) {
        if (hostileCase.step != RoadStep::Listing || httpRoadNotApplicable(hostileCase)) continue;
        for (const auto request : {ListingRequest::SignIn, ListingRequest::AccessToken, ListingRequest::User,
                                   ListingRequest::RootContents, ListingRequest::FolderContents}) {
            const bool contents =
                request == ListingRequest::RootContents || request == ListingRequest::FolderContents;
            const bool pastListingCap = hostileCase.answer == HostileAnswer::ListingWithoutEnd ||
                                        hostileCase.answer == HostileAnswer::GzipPastBounds;
            if (pastListingCap && !contents) continue;
            cells.push_back({hostileCase, request});
        }
    }
    return cells;
}

// One cell of the SugarSync listing: the fake answers well until the cell turns the one request hostile,
// then the browser that makes it lists; its failure is told on the console, as the browser tells a listing
// that failed.
class SugarsyncHostileListingTest : public SugarsyncScreenTest,
                                    public testing::WithParamInterface<ListingCell> {
  protected:
    void SetUp() override {
        SugarsyncScreenTest::SetUp();
        storeSignIn();
    }
    std::string pathOf(const std::string& url) const { return URL::URLWithString(url).path(); }

    HostileOutcome run(const ListingCell& cell) {
        const std::string briefcase = service->magicBriefcaseURL();
        const std::string takes = service->addFolder(briefcase, "Takes");
        service->addFile(takes, "take.mp3", "audio/mpeg", std::string(sugarSyncListedBytes, 't'));
        Aim aim;
        switch (cell.request) {
        case ListingRequest::SignIn:
            aim = Aim{{"POST", "/app-authorization"}};
            break;
        case ListingRequest::AccessToken:
            aim = Aim{{"POST", "/authorization"}};
            break;
        case ListingRequest::User:
            aim = Aim{{"GET", "/user/"}};
            break;
        case ListingRequest::RootContents:
            aim = Aim{{"GET", pathOf(briefcase) + "/contents"}};
            break;
        case ListingRequest::FolderContents:
            aim = Aim{{"GET", pathOf(takes) + "/contents"}};
            break;
        }
        const auto turnServiceHostile = [&] {
            service->server().aimHostileAnswersAt(aim);
            turnHostile(service->server(), cell.hostileCase.answer, sugarSyncListedBytes / 2);
        };
        const auto listed = [&] { return !folderTitles().empty() || !fileTitles().empty(); };
        HostileOutcome outcome;
        if (cell.request == ListingRequest::FolderContents) {
            showRoot();
            turnServiceHostile();
            openFolder("Takes");
        } else {
            turnServiceHostile();
            auto root = std::make_shared<SugarsyncListVC>();
            root->currentPath = documents();
            present(root);
        }
        outcome.endedWithinLimit = stepEndsWithinLimit([&] {
            return until([&] { return console.contains("Listing failed: ") || listed(); }) && untilQuiet();
        });
        for (const auto& line : console.lines())
            if (line.find("Listing failed: ") != std::string::npos) outcome.told += line + " | ";
        outcome.failureTold = !outcome.told.empty();
        outcome.keptOrReportedDone = listed();
        return outcome;
    }

    HostileLimits limits;
    ConsoleCapture console;
};

TEST_P(SugarsyncHostileListingTest, Cell) {
    runHostileCell(
        GetParam().hostileCase, [](const HostileCase&) { return std::optional<std::string>(); },
        [&](const HostileCase&) { return run(GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(HostileAnswers, SugarsyncHostileListingTest, testing::ValuesIn(listingCells()),
                         [](const testing::TestParamInfo<ListingCell>& info) {
                             return info.param.hostileCase.name + "_" +
                                    listingRequestName(info.param.request);
                         });

} // namespace

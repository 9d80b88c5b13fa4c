#include "BoxBrowserTestSupport.h"

#include "support/HostileAnswerTable.h"

#include <filesystem>

namespace {

constexpr std::size_t boxListedBytes = 4000;

using Aim = std::optional<std::pair<std::string, std::string>>;

// The API requests of each step: the hostile answers are aimed at them, so the step's own request meets
// them and the listings around it are answered well. An upload goes to the upload host and a download's
// content comes from the download host; each is turned hostile whole for its step.
Aim boxStepRequests(RoadStep step) {
    switch (step) {
    case RoadStep::Upload:
        return Aim{{"", "/nothing-of-the-api"}};
    case RoadStep::Download:
        return Aim{{"GET", "/2.0/files/"}};
    case RoadStep::Listing:
        return Aim{{"GET", "/2.0/folders/"}};
    case RoadStep::NewFolder:
        return Aim{{"POST", "/2.0/folders"}};
    case RoadStep::Delete:
        return Aim{{"DELETE", "/2.0/files/"}};
    case RoadStep::Rename:
        return Aim{{"PUT", "/2.0/files/"}};
    }
    return std::nullopt;
}

// Whether a console line tells that the step failed. The browser tells a failed listing, new folder,
// delete and rename only on the console, as its screen has it: the answer's status when it is not a
// success, or the failure line.
bool toldOnConsole(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        for (const char* failure : {"❌", "⚠️", "Folder creation failed", "Delete failed"})
            if (line.find(failure) != std::string::npos) return true;
        for (const char* status : {"🔎 Status Code: ", "Status: "})
            if (line.starts_with(status) && !line.starts_with(std::string(status) + "2")) return true;
    }
    return false;
}

// The Box column of the table of hostile answers: the Box browser's own menus, prompts and members against
// the fake Box service, which answers well until the case turns the step's requests hostile, just before
// the step.
class BoxHostileAnswerColumnTest : public BoxBrowserTest, public testing::WithParamInterface<HostileCase> {
  protected:
    void turnServiceHostile(const HostileCase& hostileCase) {
        fake.apiServer().aimHostileAnswersAt(boxStepRequests(hostileCase.step));
        turnHostile(fake.apiServer(), hostileCase.answer, boxListedBytes / 2);
        if (hostileCase.step == RoadStep::Upload)
            turnHostile(fake.uploadServer(), hostileCase.answer, boxListedBytes / 2);
        if (hostileCase.step == RoadStep::Download) {
            // The download host answers as Box does when it announces no length: the file streamed in chunks.
            fake.setDownloadLength(FakeBoxService::DownloadLength::unannounced);
            turnHostile(fake.downloadServer(), hostileCase.answer, boxListedBytes / 2);
        }
    }
    std::string alertTitle() {
        auto alert = driver->alert();
        return alert ? alert->alertTitle.value_or("") : "";
    }
    std::string told() {
        std::string text;
        if (auto alert = driver->alert())
            text = alert->alertTitle.value_or("") + ": " + alert->message.value_or("") + "; ";
        const auto lines = console.lines();
        for (std::size_t index = consoleBefore_; index < lines.size(); ++index)
            text += lines[index] + " | ";
        return text;
    }
    std::vector<std::string> linesSinceStep() {
        const auto lines = console.lines();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(consoleBefore_, lines.size())),
                lines.end()};
    }
    bool listedAgain(std::size_t listings) const {
        return apiRequests("GET", "/2.0/folders/0/items") > listings;
    }
    bool consoleTold() { return toldOnConsole(linesSinceStep()); }
    bool hudDownAfter(std::size_t requests) {
        return fake.apiServer().requestCount() + fake.uploadServer().requestCount() > requests && !hudShown();
    }

    HostileOutcome run(const HostileCase& hostileCase) {
        HostileOutcome outcome;
        signIn();
        fake.store().createItem("0", "notes.txt", "file", std::string(boxListedBytes, 't'));
        if (hostileCase.step == RoadStep::Listing) {
            turnServiceHostile(hostileCase);
            consoleBefore_ = console.lines().size();
            const std::size_t requests = fake.apiServer().requestCount();
            auto screen = open();
            outcome.endedWithinLimit =
                stepEndsWithinLimit([&] { return until([&] { return hudDownAfter(requests); }); });
            outcome.told = told();
            outcome.failureTold = consoleTold();
            outcome.keptOrReportedDone = screen && !screen->arrFiles.empty();
            return outcome;
        }
        const bool uploads = hostileCase.step == RoadStep::Upload;
        auto screen = uploads ? open("0", true, {recording("up.mp3", std::string(3000, 'u'))}) : open();
        if (!screen || screen->arrFiles.size() != 1) {
            ADD_FAILURE() << "the folder was not listed";
            return outcome;
        }
        const BoxEntry entry = screen->arrFiles.front();
        turnServiceHostile(hostileCase);
        consoleBefore_ = console.lines().size();
        const std::size_t requests = fake.apiServer().requestCount() + fake.uploadServer().requestCount();
        const std::size_t listings = apiRequests("GET", "/2.0/folders/0/items");
        switch (hostileCase.step) {
        case RoadStep::Upload:
            EXPECT_TRUE(driver->tap("box.menu"));
            EXPECT_TRUE(driver->chooseMenuItem("Upload Files"));
            outcome.endedWithinLimit = stepEndsWithinLimit([&] {
                return until([&] {
                    return alertTitle() == "Upload failed" ||
                           (listedAgain(listings) && !hudShown() && alertTitle().empty());
                });
            });
            driver->settle();
            outcome.told = told();
            outcome.failureTold = alertTitle() == "Upload failed";
            // The browser lists the folder again after its uploads; without a word, every file was stored.
            outcome.keptOrReportedDone = !outcome.failureTold;
            break;
        case RoadStep::Download:
            screen->downloadFile(entry);
            outcome.endedWithinLimit = stepEndsWithinLimit([&] {
                return until([&] {
                    return alertTitle() == "Error" || std::filesystem::exists(documents() + "/notes.txt");
                });
            });
            outcome.told = told();
            outcome.failureTold = alertTitle() == "Error";
            outcome.keptOrReportedDone = std::filesystem::exists(documents() + "/notes.txt");
            break;
        case RoadStep::NewFolder:
            screen->createFolder();
            driver->settle();
            if (auto alert = driver->alert(); alert && !alert->textFields().empty())
                alert->textFields().front()->text = "Takes";
            EXPECT_TRUE(driver->tapAlertButton("Create"));
            outcome.endedWithinLimit =
                stepEndsWithinLimit([&] { return until([&] { return hudDownAfter(requests); }); });
            outcome.told = told();
            outcome.failureTold = consoleTold();
            outcome.keptOrReportedDone = console.contains("Folder created: ") || !screen->arrFolders.empty();
            break;
        case RoadStep::Delete:
            screen->confirmDeleteFile(entry);
            driver->settle();
            EXPECT_TRUE(driver->tapAlertButton("OK"));
            outcome.endedWithinLimit = stepEndsWithinLimit(
                [&] { return until([&] { return console.contains("Deleted: ") && !hudShown(); }); });
            outcome.told = told();
            outcome.failureTold = consoleTold();
            outcome.keptOrReportedDone = console.contains("Deleted: true");
            break;
        case RoadStep::Rename:
            screen->renameFile(entry);
            driver->settle();
            if (auto alert = driver->alert(); alert && !alert->textFields().empty())
                alert->textFields().front()->text = "other";
            EXPECT_TRUE(driver->tapAlertButton("OK"));
            outcome.endedWithinLimit =
                stepEndsWithinLimit([&] { return until([&] { return hudDownAfter(requests); }); });
            outcome.told = told();
            outcome.failureTold = consoleTold();
            // A rename done is followed by the folder listed again.
            outcome.keptOrReportedDone = listedAgain(listings);
            break;
        case RoadStep::Listing:
            break;
        }
        // The body bytes the server sent before the road ended the download.
        if (hostileCase.answer == HostileAnswer::BodyWithoutEnd)
            outcome.endlessBodyBytesSent = fake.downloadServer().endlessBodyBytesSent();
        return outcome;
    }

    HostileLimits limits;
    std::size_t consoleBefore_ = 0;
};

TEST_P(BoxHostileAnswerColumnTest, Cell) {
    // The Box browser tells a failed listing, new folder, delete and rename by its console line, as its
    // screen has it; an upload and a download by an alert.
    runHostileCell(GetParam(), httpRoadNotApplicable,
                   [&](const HostileCase& hostileCase) { return run(hostileCase); });
}

INSTANTIATE_TEST_SUITE_P(HostileAnswers, BoxHostileAnswerColumnTest, testing::ValuesIn(hostileAnswerTable()),
                         HostileCaseName());

} // namespace

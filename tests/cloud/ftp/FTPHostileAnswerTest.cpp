/*
 * Runs the FTP browser's steps against a server made to answer one command badly, and records each
 * run as a HostileOutcome for the shared hostile-answer table. notApplicable removes the table's
 * cases that FTP cannot produce, commandOf picks the command a step turns on, answer arms the
 * server for the case, and runStep drives the screen, timing the step against
 * HostileLimits::endSeconds and keeping the alert it leaves. The base fixture collects FTP trace
 * lines through an observer added in SetUp and removed in TearDown. Two further suites hold one
 * command unanswered: once against the lowered reply limit, once with a termination request that
 * must cut the wait short.
 */
#include "FTPScreenTestSupport.h"

#include "cloud/ftp/FTPTrace.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/TerminationRequest.h"
#include "platform/net/HTTPStallLimits.h"
#include "platform/uikit/UIAlertView.h"
#include "support/HostileAnswerTable.h"
#include "support/http/LocalHTTPServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The FTP road's column of the table of hostile answers: a real pyftpdlib server answering one command of
// a step as the case says, every limit lowered (HostileLimits, which the FTP kit's reply limit follows).
std::optional<std::string> notApplicable(const HostileCase& hostileCase) {
    // Answers with no FTP counterpart return a reason; the remaining answers fall through to the
    // step checks below.
    switch (hostileCase.answer) {
    case HostileAnswer::RedirectNotFollowed:
        return "FTP has no redirects: a reply names no other place to go";
    case HostileAnswer::InterimWithoutEnd:
        return "FTP has no interim answers to repeat: a 1xx mark opens the transfer, and a reply that never "
               "ends is a reply that never comes (FTPHostileAnswerTest/FTPReplyNeverComes)";
    case HostileAnswer::GzipCoded:
    case HostileAnswer::DeflateCoded:
    case HostileAnswer::UnknownCoding:
    case HostileAnswer::TransferGzip:
    case HostileAnswer::GzipPastBounds:
        return "FTP has no codings: a transfer's bytes are the file's";
    case HostileAnswer::PartialContent:
    case HostileAnswer::PartialUnknownTotal:
    case HostileAnswer::PartialWhole:
        return "FTP has no partial answers: a RETR without REST sends the file from its first byte";
    default:
        break;
    }
    // Rename is skipped whatever the answer.
    if (hostileCase.step == RoadStep::Rename) return "the FTP browser renames nothing";
    // A cut body needs a data transfer, so it is skipped for folder creation and deletion.
    if (hostileCase.answer == HostileAnswer::CutMidBody &&
        (hostileCase.step == RoadStep::NewFolder || hostileCase.step == RoadStep::Delete))
        return "MKD, DELE and RMD move no data: there is no body to cut";
    return std::nullopt;
}

// The command each step of the road turns on.
std::string commandOf(RoadStep step) {
    switch (step) {
    case RoadStep::Upload:
        return "STOR";
    case RoadStep::Download:
        return "RETR";
    case RoadStep::Listing:
        return "LIST";
    case RoadStep::NewFolder:
        return "MKD";
    case RoadStep::Delete:
        return "DELE";
    case RoadStep::Rename:
        return "RNFR";
    }
    // Reached only for a value outside the listed steps, giving an empty command.
    return "";
}

// The size written into the listing line; the sizes of the other cases are derived from it, for
// example 17037 + 8000 = 25037 and 17037 / 2 = 8518.
constexpr std::size_t listedBytes = 17037;

class FTPHostileAnswerTestBase : public FTPScreenTest {
  protected:
    void SetUp() override {
        FTPScreenTest::SetUp();
        storeLogin(FTPTestServer::writer);
        // Each trace notification appends its "line" entry, or an empty string when it has none.
        traces_ = NSNotificationCenter::defaultCenter().addObserverForName(
            FTPTraceNotification, nullptr, nullptr, [this](const NSNotification& notification) {
                traced_.push_back(notification.userInfo.value("line", ""));
            });
    }
    void TearDown() override {
        // Removed before the base teardown, so no later notification reaches a callback that
        // captures a finished fixture.
        NSNotificationCenter::defaultCenter().removeObserver(traces_);
        FTPScreenTest::TearDown();
    }
    void put(const std::string& path, std::size_t bytes) {
        fs::create_directories(fs::path(path).parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before any step reads it.
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'h');
    }
    std::string told() {
        auto alert = driver.alert();
        if (!alert) return "";
        // Joined as "title: message"; an empty result means no alert, which runStep turns into
        // failureTold being false.
        return alert->alertTitle.value_or("") + ": " + alert->message.value_or("");
    }

    // Runs the step against the server as it has been set to answer; the server's files are set up first.
    HostileOutcome runStep(RoadStep step) {
        HostileOutcome outcome;
        // Timing starts before the step's first tap, so the measured time covers the whole step.
        const auto started = std::chrono::steady_clock::now();
        bool ended = false;
        switch (step) {
        case RoadStep::Upload: {
            put(documents() + "/up.mp3", 200000);
            showBrowser({documents() + "/up.mp3"});
            EXPECT_TRUE(driver.tap("ftp.uploadButton"));
            // The upload has ended once an Error alert shows or the browser is dismissed.
            ended = static_cast<bool>(
                until([&] { return alertTitle() == "Error" || root->presentedViewController() == nullptr; }));
            // The upload counts as done only if a trace line reports it.
            outcome.keptOrReportedDone =
                std::find(traced_.begin(), traced_.end(), "Uploaded up.mp3") != traced_.end();
            break;
        }
        case RoadStep::Download: {
            auto browser = showBrowser();
            EXPECT_TRUE(driver.tapRow(1, 0));
            EXPECT_TRUE(driver.tapAlertButton("Yes"));
            // The download has ended only when the screen is quiet and the browser no longer
            // reports a download in progress.
            ended = static_cast<bool>(untilQuiet()) && !browser->isDownloadingFile;
            // Any file in Documents with "remote" in its name counts as kept, so a copy saved
            // under a changed name counts too.
            for (const auto& item : fs::directory_iterator(documents()))
                if (item.path().filename().string().find("remote") != std::string::npos)
                    outcome.keptOrReportedDone = true;
            break;
        }
        case RoadStep::Listing: {
            auto browser = showBrowser();
            ended = static_cast<bool>(untilQuiet());
            // A listing counts as done through its status or through any listed file or folder.
            outcome.keptOrReportedDone = browser->status == std::optional<std::string>("List succeeded") ||
                                         !browser->arrDictFiles.empty() || !browser->arrDictFolder.empty();
            break;
        }
        case RoadStep::NewFolder: {
            auto browser = showBrowser();
            EXPECT_TRUE(driver.tap("ftp.addFolderButton"));
            // The name is typed straight into the field before confirming.
            browser->txtFolderName->text = "Made";
            EXPECT_TRUE(driver.tapAlertButton("OK"));
            ended = static_cast<bool>(untilQuiet());
            outcome.keptOrReportedDone = fs::exists(server->root() + "/Made");
            break;
        }
        case RoadStep::Delete: {
            auto browser = showBrowser();
            EXPECT_TRUE(driver.swipeRow(1, 0));
            EXPECT_TRUE(driver.chooseMenuItem("Delete"));
            EXPECT_TRUE(driver.tapAlertButton("Yes"));
            ended = static_cast<bool>(untilQuiet());
            outcome.keptOrReportedDone = !fs::exists(server->root() + "/gone.mp3");
            break;
        }
        // Nothing runs, so ended stays false.
        case RoadStep::Rename:
            break;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        // Both are needed: a step that ended, but too late, fails the limit.
        outcome.endedWithinLimit = ended && took.count() < HostileLimits::endSeconds;
        outcome.told = told();
        outcome.failureTold = !outcome.told.empty();
        return outcome;
    }

    // The server's files each step acts on.
    void putStepFiles(RoadStep step) {
        // Only Download and Delete need files on the server; Upload writes its local file inside
        // runStep.
        if (step == RoadStep::Download) put(server->root() + "/remote.mp3", listedBytes);
        if (step == RoadStep::Delete) put(server->root() + "/gone.mp3", 10);
    }

    HostileLimits limits_;
    std::vector<std::string> traced_;
    NSNotificationCenter::ObserverToken traces_{};
};

class FTPHostileAnswerTest : public FTPHostileAnswerTestBase,
                             public testing::WithParamInterface<HostileCase> {
  protected:
    // Sets the server to give the case's answer.
    void answer(const HostileCase& hostileCase) {
        putStepFiles(hostileCase.step);
        const std::string command = commandOf(hostileCase.step);
        // A listing line giving remote.mp3 a size of listedBytes, used by the cases that replace
        // the server's listing.
        const std::string line = "-rw-r--r--   1 owner    group    " + std::to_string(listedBytes) +
                                 " Jan 02 10:00 remote.mp3\r\n";
        switch (hostileCase.answer) {
        case HostileAnswer::ClientError:
            // 450 is a transient refusal and 550 a permanent one in FTP's reply codes, standing
            // for the client-side and server-side error cases.
            server->answerWith(command, "450 Requested file action not taken.");
            break;
        case HostileAnswer::ServerError:
            server->answerWith(command, "550 Not available.");
            break;
        case HostileAnswer::CutMidBody:
            server->cutDataMidway(command);
            break;
        case HostileAnswer::NoLengthCutShort:
            // No size told, and the data connection broken off halfway.
            server->answerWith("SIZE", "502 Command not implemented.");
            // Always cuts RETR, whatever step the case names.
            server->cutDataMidway("RETR");
            break;
        case HostileAnswer::LongerThanListed:
            server->answerWith("SIZE", "502 Command not implemented.");
            server->setListing("/", line);
            // The file is 8000 bytes longer than listed, 25037 bytes against 17037.
            put(server->root() + "/remote.mp3", listedBytes + 8000);
            break;
        case HostileAnswer::SizeRefused:
            // The server refuses SIZE and ends a short file as if it were whole.
            server->answerWith("SIZE", "502 Command not implemented.");
            server->setListing("/", line);
            // Half the listed size, 8518 bytes, so the file ends short as if whole.
            put(server->root() + "/remote.mp3", listedBytes / 2);
            break;
        case HostileAnswer::BodyWithoutEnd: {
            // SIZE refused and a file far past its listed size: only the listing bounds it. The file is
            // sparse, so the server's bound costs no disk.
            server->answerWith("SIZE", "502 Command not implemented.");
            server->setListing("/", line);
            // Grows the remote.mp3 written by putStepFiles to the server's body bound.
            fs::resize_file(server->root() + "/remote.mp3", LocalHTTPServer::endlessBodyBoundBytes);
            break;
        }
        case HostileAnswer::LocalWriteFails:
            failLocalWrites();
            break;
        case HostileAnswer::ListingWithoutEnd:
            server->listWithoutEnd();
            break;
        // These are filtered out by notApplicable, so there is nothing to arm.
        case HostileAnswer::RedirectNotFollowed:
        case HostileAnswer::InterimWithoutEnd:
        case HostileAnswer::GzipCoded:
        case HostileAnswer::DeflateCoded:
        case HostileAnswer::UnknownCoding:
        case HostileAnswer::TransferGzip:
        case HostileAnswer::GzipPastBounds:
        case HostileAnswer::PartialContent:
        case HostileAnswer::PartialUnknownTotal:
        case HostileAnswer::PartialWhole:
            break;
        }
    }
};

TEST_P(FTPHostileAnswerTest, Cell) {
    // runHostileCell receives notApplicable and a callback that arms the server, then runs the
    // step.
    runHostileCell(GetParam(), notApplicable, [&](const HostileCase& hostileCase) {
        answer(hostileCase);
        auto outcome = runStep(hostileCase.step);
        if (hostileCase.answer == HostileAnswer::BodyWithoutEnd) {
            // What had arrived when the road ended the transfer, as it tells it.
            const std::string arrived = " bytes arrived of the " + std::to_string(listedBytes);
            const auto at = outcome.told.find(arrived);
            if (at != std::string::npos) {
                // If the text before the phrase is all digits, find_last_not_of gives npos, and
                // npos + 1 wraps to 0, so the count starts at the first character.
                const auto start = outcome.told.find_last_not_of("0123456789", at - 1) + 1;
                outcome.endlessBodyBytesSent = std::stoull(outcome.told.substr(start, at - start));
            }
        }
        return outcome;
    });
}

INSTANTIATE_TEST_SUITE_P(FTP, FTPHostileAnswerTest, testing::ValuesIn(hostileAnswerTable()),
                         HostileCaseName());

// Every step whose command is never answered ends within the lowered reply limit, told.
class FTPReplyNeverComes : public FTPHostileAnswerTestBase, public testing::WithParamInterface<RoadStep> {};

TEST_P(FTPReplyNeverComes, Cell) {
    const RoadStep step = GetParam();
    putStepFiles(step);
    server->neverAnswer(commandOf(step));
    const HostileOutcome outcome = runStep(step);
    // Judged as a ServerError case for this step, under a name ending in "_NeverAnswered".
    expectCellHolds(HostileCase{HostileAnswer::ServerError, step, roadStepName(step) + "_NeverAnswered"},
                    outcome);
}

INSTANTIATE_TEST_SUITE_P(FTP, FTPReplyNeverComes,
                         testing::Values(RoadStep::Upload, RoadStep::Download, RoadStep::Listing,
                                         RoadStep::NewFolder, RoadStep::Delete),
                         [](const testing::TestParamInfo<RoadStep>& info) {
                             // Each instance is named after its step.
                             return roadStepName(info.param);
                         });

// Every step whose command is never answered is abandoned once the process is asked to end, long before
// the reply limit (30 s here), with a console line saying so: ending never waits on a server.
class FTPEndingAbandonsTheWait : public FTPHostileAnswerTestBase,
                                 public testing::WithParamInterface<RoadStep> {};

TEST_P(FTPEndingAbandonsTheWait, Cell) {
    const RoadStep step = GetParam();
    auto limits = HTTPStallLimits::current();
    // The answer limit is raised far above the run, so only the termination request can end the
    // wait.
    limits.answerSeconds = 600;
    HTTPStallLimits::setCurrent(limits);
    putStepFiles(step);
    server->neverAnswer(commandOf(step));
    // Polls every 20 ms until the server has heard the command, giving up after 20 s, and then
    // asks for termination in either case.
    std::thread asker([this, command = commandOf(step)] {
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!server->heardUnanswered(command) && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        TerminationRequest::request();
    });
    const HostileOutcome outcome = runStep(step);
    // Joined before the request is withdrawn, so the request cannot be made after withdrawal and
    // leak into later tests.
    asker.join();
    TerminationRequest::withdrawForTesting();
    EXPECT_TRUE(server->heardUnanswered(commandOf(step)));
    EXPECT_TRUE(outcome.endedWithinLimit);
    // The ending must also be told on the console.
    EXPECT_TRUE(console.contains("FTP transfer abandoned: the device is ending"));
}

INSTANTIATE_TEST_SUITE_P(FTP, FTPEndingAbandonsTheWait,
                         testing::Values(RoadStep::Upload, RoadStep::Download, RoadStep::Listing,
                                         RoadStep::NewFolder, RoadStep::Delete),
                         [](const testing::TestParamInfo<RoadStep>& info) {
                             // Each instance is named after its step.
                             return roadStepName(info.param);
                         });

} // namespace

/*
 * Runs each case of the shared hostile-answer table against the WebDAV browser. A recording server
 * answers with a one-folder listing and one file until the case switches its answers, just before
 * the step under test. For a listing case the answers change before the browser is presented,
 * because presenting starts the listing; for upload, download and new-folder cases, the browser is
 * first listed under good answers. Each run waits, within the cell's limit, for the step to end.
 * It then fills a HostileOutcome with what the user was told and whether the work was kept or
 * reported done.
 */
#include "WebDavScreenTest.h"

#include "platform/kits/webdav/WebDAVClient.h"
#include "support/HostileAnswerTable.h"
#include "support/WebDAVRecordingServer.h"
#include "support/http/LocalHTTPServer.h"

#include <chrono>
#include <filesystem>

namespace {

// This is the size the listing gives take.mp3 and the length of its usual download body; the
// hostile bodies are built from it.
constexpr std::size_t webDavListedBytes = 4000;

// Builds one multistatus entry. A collection carries <d:collection/> and no length, while a file
// carries getcontentlength. Example: ("/take.mp3", false, 4000) gives an empty resourcetype and a
// length of 4000.
std::string davResponse(const std::string& href, bool collection, std::size_t length = 0) {
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:resourcetype>" +
           (collection ? "<d:collection/>" : "") + "</d:resourcetype>" +
           (collection ? "" : "<d:getcontentlength>" + std::to_string(length) + "</d:getcontentlength>") +
           "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>\n";
}

// The WebDAV column of the table of hostile answers: the browser's own buttons and rows against a small
// WebDAV server that answers well until the case turns its hostile manner on, just before the step.
class WebDavHostileAnswerColumnTest : public WebDavScreenTest,
                                      public testing::WithParamInterface<HostileCase> {
  protected:
    void SetUp() override {
        WebDavScreenTest::SetUp();
        reachOnLocalhost(server.port());
        storeAccount("http://localhost/");
        // SetUp ends with good answers in place, so a case's answers change only when run asks for
        // it.
        answerWell();
    }

    // The folder with one file of its listed size, and the server's usual answers (PUT and MKCOL 201).
    std::vector<WebDAVScriptedAnswer> wellAnswers() const {
        // The listing has the root as a collection and take.mp3 as a file of webDavListedBytes.
        // PROPFIND matches any path, while GET matches only /take.mp3.
        const std::string listing = "<?xml version=\"1.0\"?>\n<d:multistatus xmlns:d=\"DAV:\">\n" +
                                    davResponse("/", true) +
                                    davResponse("/take.mp3", false, webDavListedBytes) + "</d:multistatus>\n";
        return {
            WebDAVScriptedAnswer{"PROPFIND", "*", 207, {{"Content-Type", "application/xml"}}, listing, "", 0},
            WebDAVScriptedAnswer{"GET", "/take.mp3", 200, {}, std::string(webDavListedBytes, 't'), "", 0}};
    }
    void answerWell() { server.setAnswers(wellAnswers()); }

    // Every request from now on gets the case's answer (a download's own answers only for the cases of a
    // download's body).
    void turnHostile(HostileAnswer answer) {
        // Most cases fill this answer and put it ahead of the usual answers at the end. Cases that
        // return early either set the server's answers themselves or leave them as they are.
        WebDAVScriptedAnswer hostile;
        switch (answer) {
        case HostileAnswer::RedirectNotFollowed:
            hostile.status = 302;
            hostile.headers = {{"Location", "http://localhost/elsewhere/"}};
            break;
        case HostileAnswer::InterimWithoutEnd:
            hostile.delivery = "interimWithoutEnd";
            break;
        case HostileAnswer::ClientError:
            hostile.status = 409;
            hostile.body = "conflict";
            break;
        case HostileAnswer::ServerError:
            hostile.status = 502;
            hostile.body = "bad gateway";
            break;
        case HostileAnswer::CutMidBody: {
            // Each request's usual answer, cut halfway.
            auto answers = wellAnswers();
            // A catch-all 201 is added, so that requests without a usual answer of their own are
            // also cut.
            answers.push_back(WebDAVScriptedAnswer{"*", "*", 201, {}, "", "", 0});
            for (auto& cut : answers)
                cut.delivery = "cutMidBody";
            server.setAnswers(answers);
            return;
        }
        case HostileAnswer::NoLengthCutShort:
            // The body is 4000 bytes, but sentBytes is half of that, 2000.
            hostile = WebDAVScriptedAnswer{"GET", "*", 200, {}, std::string(webDavListedBytes, 't'), "", 0};
            hostile.delivery = "noLength";
            hostile.sentBytes = webDavListedBytes / 2;
            break;
        case HostileAnswer::LongerThanListed:
            // The body is 1024 bytes longer than the listing says: 5024 against 4000.
            hostile =
                WebDAVScriptedAnswer{"GET", "*", 200, {}, std::string(webDavListedBytes + 1024, 't'), "", 0};
            break;
        case HostileAnswer::SizeRefused:
            // Leaves the answers unchanged, so the server keeps answering well.
            return;
        case HostileAnswer::LocalWriteFails:
            // The server keeps answering well; only local writes are made to fail.
            failLocalWrites();
            return;
        case HostileAnswer::BodyWithoutEnd:
            hostile = WebDAVScriptedAnswer{"GET", "*", 200, {}, std::string(webDavListedBytes, 't'), "", 0};
            hostile.delivery = "fillerWithoutEnd";
            // Bounded by the local server's limit for an endless body. The download step later
            // reads how many bytes went out.
            hostile.sentBytes = LocalHTTPServer::endlessBodyBoundBytes;
            break;
        case HostileAnswer::ListingWithoutEnd:
            // Only the PROPFIND answer changes, and it is placed ahead of the usual listing.
            hostile = wellAnswers().front();
            hostile.delivery = "withoutEnd";
            break;
        case HostileAnswer::GzipCoded:
            // Returns without placing a single answer first; codeEveryAnswer replaces all the
            // answers itself.
            return codeEveryAnswer("gzip");
        case HostileAnswer::DeflateCoded:
            return codeEveryAnswer("deflate");
        case HostileAnswer::UnknownCoding:
            return codeEveryAnswer("x-unheard-of");
        case HostileAnswer::TransferGzip:
            return codeEveryAnswer("transfer-gzip");
        case HostileAnswer::GzipPastBounds:
            return codeEveryAnswer("gzip-past-bounds");
        case HostileAnswer::PartialContent:
        case HostileAnswer::PartialUnknownTotal:
        case HostileAnswer::PartialWhole:
            hostile = partialDownload(answer);
            break;
        }
        auto answers = wellAnswers();
        // Placed first in the list, with the usual answers after it.
        answers.insert(answers.begin(), hostile);
        server.setAnswers(answers);
    }

    // The file's download answered "206 Partial Content", as the case's range says.
    static WebDAVScriptedAnswer partialDownload(HostileAnswer answer) {
        const std::string whole = std::to_string(webDavListedBytes);
        const std::string last = std::to_string(webDavListedBytes - 1);
        WebDAVScriptedAnswer partial{"GET", "*", 206, {}, std::string(webDavListedBytes, 't'), "", 0};
        partial.headers["Content-Range"] = "bytes 0-" + last + "/" + whole;
        if (answer == HostileAnswer::PartialUnknownTotal)
            partial.headers["Content-Range"] = "bytes 0-" + last + "/*";
        if (answer == HostileAnswer::PartialContent) {
            partial.headers["Content-Range"] = "bytes 100-" + last + "/" + whole;
            partial.body.erase(0, 100);
        }
        return partial;
    }

    // Each request's usual answer (a listing, a file) with its body in that coding.
    void codeEveryAnswer(const std::string& coding) {
        auto answers = wellAnswers();
        // Only the coding changes; status, headers and bodies stay the usual ones.
        for (auto& coded : answers)
            coded.coding = coding;
        server.setAnswers(answers);
    }

    // Runs the step's screen until it ends (bounded), and says whether it did within the cell's limit.
    bool endsWithinLimit(const std::function<bool()>& ended) {
        // until returns an AssertionResult, which converts to bool for the limit check.
        return stepEndsWithinLimit([&] { return until(ended); });
    }

    bool requestsEnded(const std::shared_ptr<WebDavListController>& browser) {
        // A browser without a client counts as having no requests out.
        return !browser->client() || browser->client()->requestCount() == 0;
    }

    // The title of the alert on show, of either kind ("" when none), and "title: message".
    std::string alertShown() const {
        // A newer-style alert takes precedence; otherwise this is the older alert view's title, or
        // "" when none shows.
        if (auto alert = driver.alert()) return alert->alertTitle.value_or("");
        return alertViewTitle();
    }
    std::string toldText() const {
        if (auto alert = driver.alert())
            return alert->alertTitle.value_or("") + ": " + alert->message.value_or("");
        return alertViewTitle() + ": " + alertViewMessage();
    }
    bool listedAfter(std::size_t requestIndex) const {
        const auto requests = server.requests();
        // Searches from requestIndex on, so only listings sent after that point count.
        for (std::size_t index = requestIndex; index < requests.size(); ++index)
            if (requests[index].method == "PROPFIND") return true;
        return false;
    }

    HostileOutcome run(const HostileCase& hostileCase) {
        HostileOutcome outcome;
        const std::string upload = documents() + "/up.mp3";
        // Writes a 3000-byte file to upload before the browser exists.
        writeTextFile(upload, std::string(3000, 'u'));
        auto browser = std::make_shared<WebDavListController>();
        browser->downloadPath = documents() + "/Downloads";
        std::filesystem::create_directories(browser->downloadPath);
        if (hostileCase.step == RoadStep::Upload) browser->arrUpload = {upload};
        if (hostileCase.step == RoadStep::Listing) {
            // Turned hostile before presenting, because presenting sends the first PROPFIND.
            turnHostile(hostileCase.answer);
            present(browser);
            outcome.endedWithinLimit = endsWithinLimit([&] {
                // The listing has ended when no request is out and either an alert shows or files
                // were listed.
                return requestsEnded(browser) && (!alertShown().empty() || !browser->arrFiles.empty());
            });
            driver.settle();
            outcome.told = toldText();
            // Console lines from failed listings are added to what the user was told.
            for (const auto& line : console.lines())
                if (line.starts_with("Listing failed: ")) outcome.told += " | " + line;
            // Only a "Login error" alert counts as a reported listing failure.
            outcome.failureTold = alertShown() == "Login error";
            outcome.keptOrReportedDone = !browser->arrFiles.empty() || !browser->arrFolder.empty();
            return outcome;
        }
        present(browser);
        // The first listing runs under good answers; the step's own requests come after the
        // switch.
        EXPECT_TRUE(until([&] { return !browser->arrFiles.empty(); }));
        turnHostile(hostileCase.answer);
        switch (hostileCase.step) {
        case RoadStep::Upload:
            EXPECT_TRUE(driver.tap("webdav.uploadButton"));
            // The upload has ended once the browser has closed or any alert shows.
            outcome.endedWithinLimit = endsWithinLimit([&] { return closed() || !alertShown().empty(); });
            outcome.told = toldText();
            outcome.failureTold = !alertShown().empty();
            // The browser closes only once every upload was stored.
            outcome.keptOrReportedDone = closed();
            break;
        case RoadStep::Download:
            // Row 0 of section 1 is take.mp3, the only file listed, and Yes confirms the download.
            EXPECT_TRUE(driver.tapRow(1, 0));
            EXPECT_TRUE(driver.tapAlertButton("Yes"));
            outcome.endedWithinLimit = endsWithinLimit([&] {
                return requestsEnded(browser) &&
                       (!alertShown().empty() || !std::filesystem::is_empty(browser->downloadPath));
            });
            outcome.told = toldText();
            outcome.failureTold = alertShown() == "Error";
            // Kept means something was written to the download folder, whatever its size.
            outcome.keptOrReportedDone = !std::filesystem::is_empty(browser->downloadPath);
            if (hostileCase.answer == HostileAnswer::BodyWithoutEnd) {
                // Waits for the server to report how much of the endless body it sent, so the
                // outcome can hold that count.
                EXPECT_TRUE(until([&] { return server.endlessBodyBytesSent().has_value(); }));
                outcome.endlessBodyBytesSent = server.endlessBodyBytesSent();
            }
            break;
        case RoadStep::NewFolder: {
            // Counts the requests made before the tap, so that the first listing is not taken as a
            // new one.
            const std::size_t before = server.requests().size();
            EXPECT_TRUE(driver.tap("webdav.addFolderButton"));
            EXPECT_TRUE(driver.type("0", "Meetings"));
            EXPECT_TRUE(driver.tapAlertButton("OK"));
            outcome.endedWithinLimit = endsWithinLimit(
                [&] { return requestsEnded(browser) && (!alertShown().empty() || listedAfter(before)); });
            outcome.told = toldText();
            outcome.failureTold = alertShown() == "Add Folder";
            // A folder made is followed by the folder listed again.
            outcome.keptOrReportedDone = listedAfter(before);
            break;
        }
        case RoadStep::Listing:
        case RoadStep::Delete:
        case RoadStep::Rename:
            // Listing returns earlier and webDavNotApplicable rules out Delete and Rename, so
            // getting here fails the test.
            ADD_FAILURE() << "not a step of this column";
            break;
        }
        return outcome;
    }

    HostileLimits limits;
    WebDAVRecordingServer server;
};

std::optional<std::string> webDavNotApplicable(const HostileCase& hostileCase) {
    // Delete and Rename are ruled out first; every other case goes to the shared HTTP check.
    if (hostileCase.step == RoadStep::Delete || hostileCase.step == RoadStep::Rename)
        return "the WebDAV browser has no delete or rename";
    return httpRoadNotApplicable(hostileCase);
}

TEST_P(WebDavHostileAnswerColumnTest, Cell) {
    runHostileCell(GetParam(), webDavNotApplicable,
                   [&](const HostileCase& hostileCase) { return run(hostileCase); });
}

INSTANTIATE_TEST_SUITE_P(HostileAnswers, WebDavHostileAnswerColumnTest,
                         testing::ValuesIn(hostileAnswerTable()), HostileCaseName());

} // namespace

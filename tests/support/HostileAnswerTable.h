#pragma once

#include "platform/kits/ListingLimit.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The answers a hostile or broken server gives, run against every cloud road as one table: the same cases,
// each road a column. A column is a parameterized test over hostileAnswerTable(); each case is a test of
// its own (run in parallel), and each waits only on lowered limits (HostileLimits).
enum class HostileAnswer {
    RedirectNotFollowed, // 3xx with a Location the road does not follow
    InterimWithoutEnd,   // 1xx interim answers, again and again, never a final one
    ClientError,         // 4xx
    ServerError,         // 5xx
    CutMidBody,          // the length promised, the connection closed halfway through the body
    NoLengthCutShort,    // a download without a length that ends before the size the listing gave
    LongerThanListed,    // a download with more bytes than the listing gave
    SizeRefused,         // the server refuses to tell the size (FTP SIZE)

    // Listings only.
    ListingWithoutEnd, // a listing that never ends: ended at the listing cap, told

    // What a download's bounds must hold against.
    BodyWithoutEnd,  // a download's body, without a length, runs past its declared size without end
    LocalWriteFails, // the server answers well; the download's local writes fail (a file-size limit)

    // Codings, on the steps that read a body (a download, a listing). The codings the client asks for are
    // read as a plain body is: the step succeeds (the only cases that do).
    GzipCoded,    // Content-Encoding: gzip
    DeflateCoded, // Content-Encoding: deflate
    // Refused with their reason.
    UnknownCoding, // Content-Encoding: a coding no client asks for
    TransferGzip,  // Transfer-Encoding: gzip, never asked for (no TE field)
    // A few KB of gzip that inflate past the download's declared size (a download) or past the memory an
    // answer may hold (a listing: ended at the listing cap, told).
    GzipPastBounds,

    // A download's plain GET (no Range) answered "206 Partial Content". Refused with their reason: a part
    // (the first bytes missing, as its Content-Range says: "bytes 100-(N-1)/N"), and the whole body under an
    // unknown total ("bytes 0-(N-1)/*"). Landed: the whole body under "bytes 0-(N-1)/N".
    PartialContent,
    PartialUnknownTotal,
    PartialWhole,
};

enum class RoadStep { Upload, Download, Listing, NewFolder, Delete, Rename };

struct HostileCase {
    HostileAnswer answer;
    RoadStep step;
    std::string name; // e.g. "Upload_RedirectNotFollowed"; a valid test name
};

// Every step with each answer that concerns all steps; downloads also with the answers only a download
// can get; listings with the answers only a listing can get.
const std::vector<HostileCase>& hostileAnswerTable();

std::string hostileAnswerName(HostileAnswer answer);
std::string roadStepName(RoadStep step);

// What a road showed for one case.
struct HostileOutcome {
    bool failureTold = false;        // an alert, an error text or a failure state the person sees
    bool keptOrReportedDone = false; // a file kept, or the step reported as done
    bool endedWithinLimit = false;   // the step ended within its (lowered) limit
    std::string told;                // what was told, for the failure message
    // BodyWithoutEnd: the body bytes the server sent before the road ended the download.
    std::optional<std::uint64_t> endlessBodyBytesSent;
};

// How far past its declared size a download without end may run before its road ends it.
inline constexpr std::uint64_t endlessBodyEndedWithinBytes = 8ull * 1024 * 1024;

// Whether the case's answer is one the road reads well, so the step succeeds (a coding it asked for, a
// partial answer that is the whole).
bool isReadableAnswer(HostileAnswer answer);

// The one rule of a cell: the failure is told, nothing is kept or reported done, nothing waits past its
// limit. A listing without end or inflating past its bounds is told as ended at the listing cap. An answer
// the road reads well (isReadableAnswer) ends as a plain one: nothing told, the file kept or the step done.
void expectCellHolds(const HostileCase& hostileCase, const HostileOutcome& outcome);

// The reason an HTTP road gives for a case it cannot meet whatever its steps (FTP's SIZE refused), or none.
std::optional<std::string> httpRoadNotApplicable(const HostileCase& hostileCase);

// For INSTANTIATE_TEST_SUITE_P: the case's name as the test's name.
struct HostileCaseName {
    std::string operator()(const testing::TestParamInfo<HostileCase>& info) const { return info.param.name; }
};

void PrintTo(const HostileCase& hostileCase, std::ostream* out);

// The limits every cell waits on, lowered for the cell's life so no case waits out a real limit: the HTTP
// core's answer and transfer limits (HTTPStallLimits) and the listing cap (ListingLimit). A cell's step
// must end within endSeconds().
class HostileLimits {
  public:
    HostileLimits();
    ~HostileLimits();
    HostileLimits(const HostileLimits&) = delete;
    HostileLimits& operator=(const HostileLimits&) = delete;

    // The lowered answer limit, in seconds.
    static constexpr double answerSeconds = 2.0;
    // How long a cell may wait for its step to end: the lowered limit with room for a machine loaded as a
    // shared runner is (a cell's fake and road share the cores with the whole suite), and still short of the
    // real limits (HTTPStallLimits: 60 s), which a step that ignored the lowered ones would wait out.
    static constexpr double endSeconds = 45;

    // The lowered listing cap.
    static constexpr std::uint64_t listingBytes = 256 * 1024;
    static constexpr std::uint64_t listingEntries = 500;
    static constexpr std::uint64_t listingPages = 20;
    // The largest file the process may write while local writes fail (failLocalWrites).
    static constexpr unsigned long long localWriteLimitBytes = 2048;

  private:
    double answerSeconds_;
    double transferWindowSeconds_;
    long long transferMinimumBytes_;
    ListingLimit listingLimit_;
};

// Local writes fail from now on until the cell's HostileLimits end: no file of the process grows past
// HostileLimits::localWriteLimitBytes (RLIMIT_FSIZE, SIGXFSZ ignored), as on a full disk.
void failLocalWrites();

// Runs a bounded wait for the step's end; whether it ended, within endSeconds of real time.
bool stepEndsWithinLimit(const std::function<bool()>& waitForEnd);

class LocalHTTPServer;

// Makes a local server answer every request from now on as the case's answer says: a 302 to
// "/elsewhere/" (redirectLocation when given), "102 Processing" without end, 409, 502, the body cut
// halfway, a body without a length cut after cutShortBytes, a body 1 KB longer than it should be, a body
// that never ends (a listing without end), a body without a length and without end past its declared
// size (LocalHTTPServer::endlessBodyBytesSent counts it), every body in the case's coding, a successful
// body gzip'd past every bound, every 200 answer as a 206 of the case's range; LocalWriteFails leaves the
// server as it is and makes local writes fail (failLocalWrites).
// SizeRefused changes nothing (HTTP has no size request).
void turnHostile(LocalHTTPServer& server, HostileAnswer answer, std::size_t cutShortBytes,
                 const std::string& redirectLocation = "");

// How a column runs one case: each column's test body calls this with its notApplicable and its run; a
// case with a reason is skipped with it, any other is run, so no case is left neither run nor explained.
template <typename NotApplicable, typename Run>
void runHostileCell(const HostileCase& hostileCase, NotApplicable notApplicable, Run run) {
    if (const std::optional<std::string> reason = notApplicable(hostileCase)) {
        ASSERT_FALSE(reason->empty()) << hostileCase.name << ": a case left out says why";
        GTEST_SKIP() << *reason;
    }
    const HostileOutcome outcome = run(hostileCase);
    expectCellHolds(hostileCase, outcome);
}

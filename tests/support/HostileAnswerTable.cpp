#include "support/HostileAnswerTable.h"

#include "platform/net/HTTPStallLimits.h"
#include "support/http/LocalHTTPServer.h"

#include <chrono>

namespace {

std::vector<HostileCase> buildHostileAnswerTable() {
    const RoadStep steps[] = {RoadStep::Upload,    RoadStep::Download, RoadStep::Listing,
                              RoadStep::NewFolder, RoadStep::Delete,   RoadStep::Rename};
    const HostileAnswer everyStep[] = {HostileAnswer::RedirectNotFollowed, HostileAnswer::InterimWithoutEnd,
                                       HostileAnswer::ClientError, HostileAnswer::ServerError,
                                       HostileAnswer::CutMidBody};
    const HostileAnswer downloadsOnly[] = {HostileAnswer::NoLengthCutShort, HostileAnswer::LongerThanListed,
                                           HostileAnswer::SizeRefused};
    std::vector<HostileCase> table;
    const auto add = [&](RoadStep step, HostileAnswer answer) {
        table.push_back({answer, step, roadStepName(step) + "_" + hostileAnswerName(answer)});
    };
    for (const RoadStep step : steps) {
        for (const HostileAnswer answer : everyStep)
            add(step, answer);
        if (step == RoadStep::Download)
            for (const HostileAnswer answer : downloadsOnly)
                add(step, answer);
    }

    // Listings only.
    add(RoadStep::Listing, HostileAnswer::ListingWithoutEnd);
    return table;
}

} // namespace

const std::vector<HostileCase>& hostileAnswerTable() {
    static const std::vector<HostileCase> table = buildHostileAnswerTable();
    return table;
}

std::string hostileAnswerName(HostileAnswer answer) {
    switch (answer) {
    case HostileAnswer::RedirectNotFollowed:
        return "RedirectNotFollowed";
    case HostileAnswer::InterimWithoutEnd:
        return "InterimWithoutEnd";
    case HostileAnswer::ClientError:
        return "ClientError";
    case HostileAnswer::ServerError:
        return "ServerError";
    case HostileAnswer::CutMidBody:
        return "CutMidBody";
    case HostileAnswer::NoLengthCutShort:
        return "NoLengthCutShort";
    case HostileAnswer::LongerThanListed:
        return "LongerThanListed";
    case HostileAnswer::SizeRefused:
        return "SizeRefused";
    case HostileAnswer::ListingWithoutEnd:
        return "ListingWithoutEnd";
    }
    return "?";
}

std::string roadStepName(RoadStep step) {
    switch (step) {
    case RoadStep::Upload:
        return "Upload";
    case RoadStep::Download:
        return "Download";
    case RoadStep::Listing:
        return "Listing";
    case RoadStep::NewFolder:
        return "NewFolder";
    case RoadStep::Delete:
        return "Delete";
    case RoadStep::Rename:
        return "Rename";
    }
    return "?";
}

void expectCellHolds(const HostileCase& hostileCase, const HostileOutcome& outcome) {
    const std::string told = "; told: \"" + outcome.told + "\"";
    EXPECT_TRUE(outcome.endedWithinLimit)
        << hostileCase.name << ": the step did not end within its limit" << told;
    EXPECT_TRUE(outcome.failureTold) << hostileCase.name << ": the failure was not told" << told;
    EXPECT_FALSE(outcome.keptOrReportedDone)
        << hostileCase.name << ": something was kept or reported done" << told;
    if (hostileCase.answer == HostileAnswer::ListingWithoutEnd) {
        EXPECT_NE(outcome.told.find(ListingCount::passedTextStart), std::string::npos)
            << hostileCase.name << ": not told as ended at the listing cap" << told;
    }
}

std::optional<std::string> httpRoadNotApplicable(const HostileCase& hostileCase) {
    if (hostileCase.answer == HostileAnswer::SizeRefused)
        return "HTTP has no size request to refuse: the listing's size is the declared size";
    return std::nullopt;
}

void PrintTo(const HostileCase& hostileCase, std::ostream* out) {
    *out << hostileCase.name;
}

HostileLimits::HostileLimits() {
    HTTPStallLimits lowered = HTTPStallLimits::current();
    lowered.answerSeconds = answerSeconds;
    lowered.transferWindowSeconds = answerSeconds;
    const HTTPStallLimits previous = HTTPStallLimits::setCurrent(lowered);
    answerSeconds_ = previous.answerSeconds;
    transferWindowSeconds_ = previous.transferWindowSeconds;
    transferMinimumBytes_ = previous.transferMinimumBytes;
    listingLimit_ = ListingLimit::setCurrent({listingBytes, listingEntries, listingPages});
}

HostileLimits::~HostileLimits() {
    HTTPStallLimits::setCurrent({answerSeconds_, transferWindowSeconds_, transferMinimumBytes_});
    ListingLimit::setCurrent(listingLimit_);
}

bool stepEndsWithinLimit(const std::function<bool()>& waitForEnd) {
    const auto start = std::chrono::steady_clock::now();
    const bool ended = waitForEnd();
    return ended && std::chrono::steady_clock::now() - start <=
                        std::chrono::duration<double>(HostileLimits::endSeconds);
}

void turnHostile(LocalHTTPServer& server, HostileAnswer answer, std::size_t cutShortBytes,
                 const std::string& redirectLocation) {
    constexpr int everyRequest = 100000;
    switch (answer) {
    case HostileAnswer::RedirectNotFollowed:
        server.redirectNextRequestsTo(everyRequest, 302,
                                      redirectLocation.empty() ? server.baseURL() + "/elsewhere/"
                                                               : redirectLocation);
        break;
    case HostileAnswer::InterimWithoutEnd:
        server.setHostileManner(HostileManner::interimWithoutEnd);
        break;
    case HostileAnswer::ClientError:
        server.answerNextRequestsWith(everyRequest, 409, "conflict");
        break;
    case HostileAnswer::ServerError:
        server.answerNextRequestsWith(everyRequest, 502, "bad gateway");
        break;
    case HostileAnswer::CutMidBody:
        server.setHostileManner(HostileManner::cutMidBody);
        break;
    case HostileAnswer::NoLengthCutShort:
        server.setCutWithoutLength(cutShortBytes);
        break;
    case HostileAnswer::LongerThanListed:
        server.setHostileManner(HostileManner::longerBody);
        break;
    case HostileAnswer::SizeRefused:
        break;
    case HostileAnswer::ListingWithoutEnd:
        server.setHostileManner(HostileManner::bodyWithoutEnd);
        break;
    }
}

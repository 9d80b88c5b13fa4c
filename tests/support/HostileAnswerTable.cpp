#include "support/HostileAnswerTable.h"

#include "platform/net/HTTPStallLimits.h"
#include "support/http/LocalHTTPServer.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <sys/resource.h>

namespace {

// The process's file-size limit while a cell makes local writes fail, and the one before it.
bool writesFailing = false;
rlimit writeLimitBefore{};

std::vector<HostileCase> buildHostileAnswerTable() {
    const RoadStep steps[] = {RoadStep::Upload,    RoadStep::Download, RoadStep::Listing,
                              RoadStep::NewFolder, RoadStep::Delete,   RoadStep::Rename};
    const HostileAnswer everyStep[] = {HostileAnswer::RedirectNotFollowed, HostileAnswer::InterimWithoutEnd,
                                       HostileAnswer::ClientError, HostileAnswer::ServerError,
                                       HostileAnswer::CutMidBody};
    const HostileAnswer downloadsOnly[] = {
        HostileAnswer::NoLengthCutShort, HostileAnswer::LongerThanListed,    HostileAnswer::SizeRefused,
        HostileAnswer::PartialContent,   HostileAnswer::PartialUnknownTotal, HostileAnswer::PartialWhole};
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

    // A download's bounds: its declared size.
    add(RoadStep::Download, HostileAnswer::BodyWithoutEnd);
    add(RoadStep::Download, HostileAnswer::LocalWriteFails);

    // Codings: the steps that read a body.
    for (const RoadStep step : {RoadStep::Download, RoadStep::Listing})
        for (const HostileAnswer answer :
             {HostileAnswer::GzipCoded, HostileAnswer::DeflateCoded, HostileAnswer::UnknownCoding,
              HostileAnswer::TransferGzip, HostileAnswer::GzipPastBounds})
            add(step, answer);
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
    case HostileAnswer::BodyWithoutEnd:
        return "BodyWithoutEnd";
    case HostileAnswer::LocalWriteFails:
        return "LocalWriteFails";
    case HostileAnswer::GzipCoded:
        return "GzipCoded";
    case HostileAnswer::DeflateCoded:
        return "DeflateCoded";
    case HostileAnswer::UnknownCoding:
        return "UnknownCoding";
    case HostileAnswer::TransferGzip:
        return "TransferGzip";
    case HostileAnswer::GzipPastBounds:
        return "GzipPastBounds";
    case HostileAnswer::PartialContent:
        return "PartialContent";
    case HostileAnswer::PartialUnknownTotal:
        return "PartialUnknownTotal";
    case HostileAnswer::PartialWhole:
        return "PartialWhole";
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

bool isReadableAnswer(HostileAnswer answer) {
    return answer == HostileAnswer::GzipCoded || answer == HostileAnswer::DeflateCoded ||
           answer == HostileAnswer::PartialWhole;
}

void expectCellHolds(const HostileCase& hostileCase, const HostileOutcome& outcome) {
    const std::string told = "; told: \"" + outcome.told + "\"";
    EXPECT_TRUE(outcome.endedWithinLimit)
        << hostileCase.name << ": the step did not end within its limit" << told;
    if (isReadableAnswer(hostileCase.answer)) {
        EXPECT_FALSE(outcome.failureTold) << hostileCase.name << ": a readable answer failed" << told;
        EXPECT_TRUE(outcome.keptOrReportedDone)
            << hostileCase.name << ": a readable answer was not kept or done" << told;
        return;
    }
    EXPECT_TRUE(outcome.failureTold) << hostileCase.name << ": the failure was not told" << told;
    EXPECT_FALSE(outcome.keptOrReportedDone)
        << hostileCase.name << ": something was kept or reported done" << told;
    if (hostileCase.answer == HostileAnswer::ListingWithoutEnd ||
        (hostileCase.answer == HostileAnswer::GzipPastBounds && hostileCase.step == RoadStep::Listing)) {
        EXPECT_NE(outcome.told.find(ListingCount::passedTextStart), std::string::npos)
            << hostileCase.name << ": not told as ended at the listing cap" << told;
    }
    if (hostileCase.answer == HostileAnswer::BodyWithoutEnd) {
        ASSERT_TRUE(outcome.endlessBodyBytesSent)
            << hostileCase.name << ": the column did not count the body";
        EXPECT_LT(*outcome.endlessBodyBytesSent, endlessBodyEndedWithinBytes)
            << hostileCase.name << ": the download ran on past its declared size" << told;
        std::cout << "[ figures  ] " << hostileCase.name << ": " << *outcome.endlessBodyBytesSent
                  << " body bytes sent before the road ended it" << told << "\n";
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
    if (writesFailing) {
        ::setrlimit(RLIMIT_FSIZE, &writeLimitBefore);
        std::signal(SIGXFSZ, SIG_DFL);
        writesFailing = false;
    }
}

void failLocalWrites() {
    if (!writesFailing) ::getrlimit(RLIMIT_FSIZE, &writeLimitBefore);
    writesFailing = true;
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lowered{HostileLimits::localWriteLimitBytes, writeLimitBefore.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &lowered);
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
    case HostileAnswer::BodyWithoutEnd:
        server.setHostileManner(HostileManner::fillerWithoutEnd);
        break;
    case HostileAnswer::LocalWriteFails:
        failLocalWrites();
        break;
    case HostileAnswer::GzipCoded:
        server.setHostileManner(HostileManner::gzipBody);
        break;
    case HostileAnswer::DeflateCoded:
        server.setHostileManner(HostileManner::deflateBody);
        break;
    case HostileAnswer::UnknownCoding:
        server.setHostileManner(HostileManner::unknownCoding);
        break;
    case HostileAnswer::TransferGzip:
        server.setHostileManner(HostileManner::transferGzip);
        break;
    case HostileAnswer::GzipPastBounds:
        server.setHostileManner(HostileManner::gzipPastBounds);
        break;
    case HostileAnswer::PartialContent:
        server.setHostileManner(HostileManner::partialContent);
        break;
    case HostileAnswer::PartialUnknownTotal:
        server.setHostileManner(HostileManner::partialUnknownTotal);
        break;
    case HostileAnswer::PartialWhole:
        server.setHostileManner(HostileManner::partialWhole);
        break;
    }
}

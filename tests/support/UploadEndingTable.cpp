#include "support/UploadEndingTable.h"

#include "platform/foundation/EndingWork.h"
#include "platform/foundation/TerminationRequest.h"
#include "support/http/LocalHTTPServer.h"

#include <chrono>

namespace {

// Where the service stops reading, or holds, the body.
constexpr std::size_t firstBytes = 64 * 1024;

std::string endingName(UploadEnding ending) {
    switch (ending) {
    case UploadEnding::Whole:
        return "Whole";
    case UploadEnding::Quit:
        return "Quit";
    case UploadEnding::Reset:
        return "Reset";
    case UploadEnding::ErrorMidBody:
        return "ErrorMidBody";
    }
    return "Unknown";
}

} // namespace

const std::vector<UploadEndingCase>& uploadEndingTable() {
    static const std::vector<UploadEndingCase> table = [] {
        std::vector<UploadEndingCase> cases;
        for (const UploadEnding ending :
             {UploadEnding::Whole, UploadEnding::Quit, UploadEnding::Reset, UploadEnding::ErrorMidBody})
            for (const bool copyThere : {false, true})
                cases.push_back(
                    {ending, copyThere, endingName(ending) + (copyThere ? "_OverACopy" : "_FreeName")});
        return cases;
    }();
    return table;
}

void PrintTo(const UploadEndingCase& endingCase, std::ostream* out) {
    *out << endingCase.name;
}

const std::string& uploadedBytes(const UploadEndingCase& endingCase) {
    const auto pattern = [](std::size_t count) {
        std::string bytes(count, '\0');
        for (std::size_t index = 0; index < count; ++index)
            bytes[index] = static_cast<char>((index * 7 + index / 251) % 256);
        return bytes;
    };
    if (endingCase.ending == UploadEnding::Quit) {
        static const std::string longer = pattern(12 * 1024 * 1024);
        return longer;
    }
    static const std::string shorter = pattern(8 * firstBytes);
    return shorter;
}

void expectFilesAfter(const UploadEndingCase& endingCase, const ServiceFiles& before,
                      const ServiceFiles& after, OverACopy overACopy) {
    ServiceFiles expected = before;
    if (endingCase.ending == UploadEnding::Whole) {
        if (!endingCase.copyThere || overACopy == OverACopy::replaces) expected.erase(uploadedName);
        if (!endingCase.copyThere || overACopy != OverACopy::isRefused)
            expected.emplace(uploadedName, uploadedBytes(endingCase));
    }
    // Files told by what they hold, not byte by byte.
    const auto told = [&endingCase](const ServiceFiles& files) {
        std::multimap<std::string, std::string> described;
        for (const auto& [name, bytes] : files)
            described.emplace(name, bytes == uploadedBytes(endingCase) ? "the whole upload"
                                    : bytes == olderCopy               ? "the older copy"
                                                         : std::to_string(bytes.size()) + " other bytes");
        return described;
    };
    EXPECT_EQ(told(after), told(expected));
}

void armUploadEnding(LocalHTTPServer& server, const UploadEndingCase& endingCase, const std::string& method,
                     const std::string& pathPrefix, const MidBodyAnswer& errorAnswer) {
    RequestBodyBreak bodyBreak;
    bodyBreak.afterBytes = firstBytes;
    bodyBreak.method = method;
    bodyBreak.pathPrefix = pathPrefix;
    switch (endingCase.ending) {
    case UploadEnding::Whole:
        return server.breakOffRequestBodies(std::nullopt);
    case UploadEnding::Quit:
        bodyBreak.manner = RequestBodyBreak::Manner::hold;
        break;
    case UploadEnding::Reset:
        bodyBreak.manner = RequestBodyBreak::Manner::reset;
        break;
    case UploadEnding::ErrorMidBody:
        bodyBreak.manner = RequestBodyBreak::Manner::answer;
        bodyBreak.status = errorAnswer.status;
        bodyBreak.body = errorAnswer.body;
        bodyBreak.contentType = errorAnswer.contentType;
        break;
    }
    server.breakOffRequestBodies(bodyBreak);
}

bool endUpload(LocalHTTPServer& server, const UploadEndingCase& endingCase,
               const std::function<bool()>& roadEnded, const MainLoopWait& until) {
    if (endingCase.ending == UploadEnding::Quit) {
        if (!until([&] { return server.heldBodyCount() > 0; })) {
            ADD_FAILURE() << "the upload's body never arrived";
            return false;
        }
        const auto asked = std::chrono::steady_clock::now();
        TerminationRequest::request();
        EndingWork::waitWithinBound();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1200));
        // The device has ended here; in a test its road gives up (still asked to end, it sends nothing
        // more). Then the server reads on: a road that went on sending would now have its upload end whole.
        const bool gaveUp = until(roadEnded);
        server.releaseHeldBodies();
        const bool answered = until([&] { return server.heldBodiesAnswered() > 0; });
        TerminationRequest::withdrawForTesting();
        if (!gaveUp) ADD_FAILURE() << "the road did not give up";
        if (!answered) ADD_FAILURE() << "the server did not end the held request";
        return gaveUp && answered;
    }
    if (!until(roadEnded)) {
        ADD_FAILURE() << "the road did not end";
        return false;
    }
    return true;
}

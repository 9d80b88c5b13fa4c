// A 300 MB recording uploaded through each service's road for long files, streamed from the file: a Dropbox
// upload session (DBUserClient), a Microsoft Graph upload session (ODClient) and a Drive resumable upload
// (DriveService), each against curl sending the same file in one streamed request (`curl -T`) to the same
// fake host. Each host runs in a process of its own and counts the bytes without keeping them. Prints the
// throughput of each, their ratios (goal: at least 0.9 for each service) and the peak memory of each
// process.

#include "support/Goal.h"
#include "support/LocalServerProcess.h"
#include "support/ProcessMeasurements.h"
#include "support/Timing.h"
#include "support/TransferBenchmark.h"
#include "support/cloud/FakeDropbox.h"
#include "support/cloud/FakeGoogleDrive.h"
#include "support/cloud/FakeMicrosoftGraph.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/drive/DriveService.h"
#include "platform/kits/dropbox/DBUserClient.h"
#include "platform/kits/onedrive/ODClient.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t uploadBytes = 300u * 1024 * 1024;
constexpr int rounds = 3;
const std::string accessToken = "bench-access-token";

// Seconds from start until ended holds (bounded), or a negative value when it never did or did not succeed.
double secondsUntil(const std::chrono::steady_clock::time_point start, const std::atomic<bool>& ended,
                    const std::atomic<bool>& succeeded) {
    RunLoop::main().runUntil([&] { return ended.load(); }, 600);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ended && succeeded ? seconds : -1;
}

double uploadThroughDropbox(const std::string& baseURL, const std::string& path, const std::string& name) {
    DBAppConfiguration configuration;
    configuration.appKey = "bench";
    configuration.apiBaseURL = baseURL;
    configuration.contentBaseURL = baseURL;
    auto client = std::make_shared<DBUserClient>(configuration, accessToken, std::nullopt);
    std::atomic<bool> ended = false, succeeded = false;
    const auto start = std::chrono::steady_clock::now();
    client->upload("/" + name, DBWriteMode::overwrite, false, false, URL::fileURLWithPath(path),
                   [&](std::optional<DBMetadata> metadata, std::optional<DBRequestError>) {
                       succeeded = metadata && metadata->size == uploadBytes;
                       ended = true;
                   });
    return secondsUntil(start, ended, succeeded);
}

double uploadThroughOneDrive(const std::string& baseURL, const std::string& path, const std::string& name) {
    ODAppConfiguration configuration;
    configuration.graphBaseURL = baseURL + "/v1.0";
    auto client = std::make_shared<ODClient>(configuration, accessToken, std::nullopt);
    std::atomic<bool> ended = false, succeeded = false;
    const auto start = std::chrono::steady_clock::now();
    client->upload(client->contentRequestForPath("root", name), URL::fileURLWithPath(path),
                   [&](std::optional<ODItem> item, std::optional<ODError>) {
                       succeeded = item.has_value();
                       ended = true;
                   });
    return secondsUntil(start, ended, succeeded);
}

double uploadThroughDrive(const std::string& baseURL, const std::string& path, const std::string& name) {
    auto service = std::make_shared<DriveService>(baseURL);
    service->authorizer = std::make_shared<GIDAuthorizer>(GIDConfiguration{}, "bench", "1", "", accessToken,
                                                          std::nullopt, "bench-refresh-token");
    DriveFile file;
    file.name = name;
    std::atomic<bool> ended = false, succeeded = false;
    const auto start = std::chrono::steady_clock::now();
    service->executeQuery(
        DriveQuery::filesCreate(file, DriveUploadParameters::uploadParametersWithFileURL(path, "audio/mpeg")),
        [&](const std::shared_ptr<DriveServiceTicket>&, const DriveQueryResult& result,
            const std::optional<Error>&) {
            succeeded = std::holds_alternative<DriveFile>(result);
            ended = true;
        });
    return secondsUntil(start, ended, succeeded);
}

// curl's fixed part: quiet, failing on an HTTP error, the bearer token, no "Expect: 100-continue".
std::vector<std::string> curlWith(std::vector<std::string> arguments) {
    std::vector<std::string> command = {
        "curl", "-sS", "--fail", "-H", "Authorization: Bearer " + accessToken, "-H", "Expect:"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// The address of a new Drive resumable session for curl's upload (made before curl's time starts).
std::string driveSessionForCurl(const std::string& baseURL, const std::string& folder) {
    const std::string headers = folder + "/drive-session-headers.txt";
    const CommandRun made = runCommand(
        curlWith({"-X", "POST", "-D", headers, "-H", "Content-Type: application/json; charset=UTF-8", "-H",
                  "X-Upload-Content-Length: " + std::to_string(uploadBytes), "--data-binary",
                  R"({"name":"curl.mp3"})", baseURL + "/upload/drive/v3/files?uploadType=resumable"}),
        folder + "/curl-output.txt");
    std::ifstream file(headers);
    for (std::string line; made.succeeded && std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string field = "location: ";
        std::string lowered = line.substr(0, field.size());
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lowered == field) return line.substr(field.size());
    }
    return "";
}

struct Road {
    const char* name;
    const char* ours;
    std::function<double(const std::string& path, const std::string& name)> upload;
    std::function<CommandRun(const std::string& path)> curl;
    std::vector<double> ourTimes;
    std::vector<double> curlTimes;
    double curlPeak = 0;
};

} // namespace

int main() {
    // Before any thread: they fork.
    LocalServerProcess dropbox([] { return FakeDropbox::makeUploadServer(accessToken); });
    LocalServerProcess graph([] { return FakeMicrosoftGraph::makeUploadServer(accessToken); });
    LocalServerProcess drive([] { return FakeGoogleDrive::makeUploadServer(accessToken); });
    RunLoop::main();
    const TemporaryFolder temporary;
    const std::string& folder = temporary.path();
    std::filesystem::create_directory(folder + "/home");
    ApplicationHome::setPath(folder + "/home");
    const std::string recording = folder + "/recording.mp3";
    writeBenchmarkFile(recording, uploadBytes);
    const std::string curlOutput = folder + "/curl-output.txt";

    std::vector<Road> roads;
    roads.push_back({"Dropbox upload session",
                     "DBUserClient",
                     [&](const std::string& path, const std::string& name) {
                         return uploadThroughDropbox(dropbox.baseURL(), path, name);
                     },
                     [&](const std::string& path) {
                         return runCommand(
                             curlWith({"-X", "POST", "-H", "Content-Type: application/octet-stream", "-H",
                                       R"(Dropbox-API-Arg: {"path":"/curl.mp3","mode":"overwrite"})", "-T",
                                       path, dropbox.baseURL() + "/2/files/upload"}),
                             curlOutput);
                     },
                     {},
                     {},
                     0});
    roads.push_back(
        {"Graph upload session",
         "ODClient",
         [&](const std::string& path, const std::string& name) {
             return uploadThroughOneDrive(graph.baseURL(), path, name);
         },
         [&](const std::string& path) {
             return runCommand(
                 curlWith({"-X", "PUT", "-H", "Content-Type: application/octet-stream", "-T", path,
                           graph.baseURL() + "/v1.0/me/drive/items/root:/curl.mp3:/content"}),
                 curlOutput);
         },
         {},
         {},
         0});
    roads.push_back({"Drive resumable upload",
                     "DriveService",
                     [&](const std::string& path, const std::string& name) {
                         return uploadThroughDrive(drive.baseURL(), path, name);
                     },
                     [&](const std::string& path) {
                         const std::string session = driveSessionForCurl(drive.baseURL(), folder);
                         if (session.empty()) return CommandRun{};
                         return runCommand(
                             curlWith({"-X", "PUT", "-H", "Content-Type: audio/mpeg", "-T", path, session}),
                             curlOutput);
                     },
                     {},
                     {},
                     0});

    for (int round = 0; round < rounds; ++round) {
        for (auto& road : roads) {
            const std::string name = "take " + std::to_string(round) + ".mp3";
            const double ourSeconds = road.upload(recording, name);
            const CommandRun curl = road.curl(recording);
            if (ourSeconds < 0 || !curl.succeeded) {
                std::fprintf(stderr, "%s: an upload failed (ours %s, curl %s)\n", road.name,
                             ourSeconds < 0 ? "failed" : "succeeded",
                             curl.succeeded ? "succeeded" : "failed");
                return 1;
            }
            road.ourTimes.push_back(ourSeconds);
            road.curlTimes.push_back(curl.seconds);
            road.curlPeak = std::max(road.curlPeak, curl.peakMegabytes);
        }
    }
    const double megabytes = static_cast<double>(uploadBytes) / (1024 * 1024);
    std::printf(
        "upload-sessions: %.0f MB through each service's road for long files, to its fake host (median of %d "
        "rounds)\n",
        megabytes, rounds);
    for (const auto& road : roads) {
        const double ourSeconds = median(road.ourTimes);
        const double curlSeconds = median(road.curlTimes);
        const double ratio = curlSeconds / ourSeconds;
        std::printf("  %s\n", road.name);
        std::printf("    %-14s %6.3f s  %7.1f MB/s\n", road.ours, ourSeconds, megabytes / ourSeconds);
        std::printf("    curl -T        %6.3f s  %7.1f MB/s  peak memory %6.1f MB\n", curlSeconds,
                    megabytes / curlSeconds, road.curlPeak);
        std::printf("    throughput ratio %6.2f\n", ratio);
        reportGoal(std::string(road.name) + ": throughput at least 0.9 x curl's", ratio >= 0.9);
    }
    std::printf("  peak memory of this process (all three roads) %6.1f MB\n", peakMegabytesOfThisProcess());
    return 0;
}

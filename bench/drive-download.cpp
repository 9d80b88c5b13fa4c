// A 200 MB file downloaded from Drive through the Drive service's media query (streamed into a hidden file
// of the destination folder, put on the disk before it is named) against curl writing the same answer to a
// file followed by `sync` of that file, from the fake Drive host in a process of its own. Prints the
// throughput of each, their ratio (goal: at least 0.9) and the peak memory of each process.

#include "support/Goal.h"
#include "support/LocalServerProcess.h"
#include "support/ProcessMeasurements.h"
#include "support/Timing.h"
#include "support/cloud/FakeGoogleDrive.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/drive/DriveService.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t downloadBytes = 200u * 1024 * 1024;
constexpr int rounds = 3;
const std::string accessToken = "bench-access-token";

// One download through the Drive service; the time it took, or a negative value when it failed.
double downloadThroughDriveService(const std::string& baseURL, const std::string& folder) {
    auto service = std::make_shared<DriveService>(baseURL);
    service->authorizer = std::make_shared<GIDAuthorizer>(GIDConfiguration{}, "bench", "1", "", accessToken,
                                                          std::nullopt, "bench-refresh-token");
    DriveQuery query = DriveQuery::filesGetMedia("benchfile");
    query.downloadFolder = folder;
    bool ended = false;
    std::uintmax_t received = 0;
    const auto start = std::chrono::steady_clock::now();
    service->executeQuery(query, [&](const std::shared_ptr<DriveServiceTicket>&,
                                     const DriveQueryResult& result, const std::optional<Error>&) {
        if (const auto* media = std::get_if<DriveMediaFile>(&result))
            received = std::filesystem::file_size(media->path);
        ended = true;
    });
    RunLoop::main().runUntil([&] { return ended; }, 600);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return received == downloadBytes ? seconds : -1;
}

} // namespace

int main() {
    // Before any thread: it forks.
    LocalServerProcess server([] { return FakeGoogleDrive::makeMediaServer(accessToken, downloadBytes); });
    RunLoop::main();
    const TemporaryFolder temporary;
    const std::string& folder = temporary.path();
    std::filesystem::create_directory(folder + "/home");
    ApplicationHome::setPath(folder + "/home");
    const std::string address = server.baseURL() + "/drive/v3/files/benchfile?alt=media";

    std::vector<double> serviceTimes, curlTimes;
    double curlPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        const double serviceSeconds = downloadThroughDriveService(server.baseURL(), folder);
        const std::string curlFile = folder + "/curl.bin";
        const CommandRun curl =
            runCommand({"curl", "-sS", "-H", "Authorization: Bearer " + accessToken, "-o", curlFile, address},
                       folder + "/curl-output.txt");
        const CommandRun sync = runCommand({"sync", curlFile}, folder + "/sync-output.txt");
        std::error_code problem;
        if (serviceSeconds < 0 || !curl.succeeded || !sync.succeeded ||
            std::filesystem::file_size(curlFile, problem) != downloadBytes) {
            std::fprintf(stderr, "a download failed\n");
            return 1;
        }
        std::filesystem::remove(curlFile);
        serviceTimes.push_back(serviceSeconds);
        curlTimes.push_back(curl.seconds + sync.seconds);
        curlPeak = std::max(curlPeak, curl.peakMegabytes);
    }
    const double serviceSeconds = median(serviceTimes);
    const double curlSeconds = median(curlTimes);
    const double megabytes = static_cast<double>(downloadBytes) / (1024 * 1024);
    std::printf("drive-download: %.0f MB media download from the fake Drive host (median of %d rounds)\n",
                megabytes, rounds);
    std::printf("  DriveService     %6.3f s  %7.1f MB/s  peak memory %6.1f MB\n", serviceSeconds,
                megabytes / serviceSeconds, peakMegabytesOfThisProcess());
    std::printf("  curl -o, sync    %6.3f s  %7.1f MB/s  peak memory %6.1f MB\n", curlSeconds,
                megabytes / curlSeconds, curlPeak);
    const double ratio = curlSeconds / serviceSeconds;
    std::printf("  throughput ratio %6.2f\n", ratio);
    reportGoal("throughput at least 0.9 x curl's", ratio >= 0.9);
    return 0;
}

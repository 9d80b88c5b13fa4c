// A 200 MB recording uploaded to and downloaded from SugarSync through the SugarSync client (the file's
// bytes streamed from and to disk) against curl sending and fetching the same bytes, on the SugarSync fake
// in a process of its own. Prints the throughput of each direction, their ratios to curl's (goal: at least
// 0.9) and the peak memory of each process (goal: under 64 MB for the client, whatever the file's size).

#include "support/Goal.h"
#include "support/LocalServerProcess.h"
#include "support/ProcessMeasurements.h"
#include "support/Timing.h"
#include "support/cloud/SugarSyncFakeService.h"

#include "cloud/sugarsync/SugarSyncClient.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/RunLoop.h"
#include "shared/ServiceConfiguration.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// 200 MiB, or 209,715,200 bytes. The transfer loop checks every downloaded file against this exact
// size.
constexpr std::size_t fileBytes = 200u * 1024 * 1024;
constexpr int rounds = 3;
constexpr double memoryGoalMegabytes = 64;

// Called only inside the server lambda, so the whole 200 MiB string is built in the fake's
// process. It is not counted in this process's peak memory. Byte i is i * 31 % 251; for example,
// index 10 gives 310 % 251 = 59.
std::string recordingBytes() {
    std::string bytes(fileBytes, '\0');
    for (std::size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<char>(index * 31 % 251);
    return bytes;
}

// Writes 200 blocks of 1 MiB, which is exactly fileBytes because the size is a whole number of
// mebibytes. Each block restarts the pattern at index 0, and the rounds compare only the files'
// sizes.
void writeRecording(const std::string& path) {
    std::ofstream file(path, std::ios::binary);
    std::vector<char> block(1024 * 1024);
    for (std::size_t index = 0; index < block.size(); ++index)
        block[index] = static_cast<char>(index * 31 % 251);
    for (std::size_t written = 0; written < fileBytes; written += block.size())
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// Runs the main run loop until the block was called; false when the call failed or never came.
template <class Start> bool runToEnd(Start start) {
    // Both flags are written only by the completion block. If the 600 s limit passes without a
    // call, succeeded stays false.
    bool ended = false;
    bool succeeded = false;
    start([&](std::optional<SugarSyncError> error) {
        succeeded = !error;
        // A missing description prints as an empty string after "failed: ".
        if (error) std::fprintf(stderr, "failed: %s\n", error->localizedDescription.value_or("").c_str());
        ended = true;
    });
    RunLoop::main().runUntil([&] { return ended; }, 600);
    return succeeded;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    // Before any thread: it forks. The fake serves one file of the recording's size and forgets its record
    // of requests as it goes, so uploads do not pile up in it.
    LocalServerProcess server([] {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
        // and not a string literal. If the folder cannot be made, the server process exits with
        // status 1.
        char dataPattern[] = "/tmp/quorvane-bench-sugarsync-fake-XXXXXX";
        if (!::mkdtemp(dataPattern)) std::exit(1);
        // The service is never deleted, so it stays alive for as long as the detached thread below
        // keeps using it.
        auto* service = new SugarSyncFakeService(dataPattern);
        service->start();
        std::thread([service] {
            while (true) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                service->server().clearRequests();
            }
        }).detach();
        // The fake holds this file as soon as it is added. The briefcase listing in the parent
        // finds it and uses it as the download source.
        service->addFile(service->magicBriefcaseURL(), "download.mp3", "audio/mpeg", recordingBytes());
        return service->baseURL();
    });
    RunLoop::main();
    const TemporaryFolder temporary;
    const std::string& folder = temporary.path();
    std::filesystem::create_directory(folder + "/home");
    ApplicationHome::setPath(folder + "/home");
    ::setenv("QUORVANE_SUGARSYNC_API_BASE_URL", server.baseURL().c_str(), 1);
    reloadServiceConfiguration();
    const std::string recording = folder + "/recording.mp3";
    writeRecording(recording);

    auto client =
        SugarSyncClient::initWithApplicationId("/sc/bench", "bench-key", "bench-private-key", "bench");
    // signedIn becomes true only for loginSucceeded. A failed or timed-out sign-in is not checked
    // here; it shows up when no user arrives below.
    bool signedIn = false;
    client->loginWithUserName(SugarSyncFakeService::defaultUserName, SugarSyncFakeService::defaultPassword,
                              [&](int result, std::optional<SugarSyncError> error) {
                                  signedIn = result == SugarSyncClient::loginSucceeded;
                                  if (error)
                                      std::fprintf(stderr, "sign-in: %s\n",
                                                   error->localizedDescription.value_or("").c_str());
                              });
    std::shared_ptr<SugarSyncUser> user;
    RunLoop::main().runUntil([&] { return signedIn; }, 30);
    client->getUserWithCompletionHandler([&](std::shared_ptr<SugarSyncUser> found,
                                             std::optional<SugarSyncError>) { user = std::move(found); });
    RunLoop::main().runUntil([&] { return user != nullptr; }, 30);
    if (!user || !user->magicBriefcase) {
        std::fprintf(stderr, "the bench could not sign in to the fake\n");
        return 1;
    }
    // served ends up as the ref of the last collection file in the listing. With the fake, that is
    // the download.mp3 added by the server lambda.
    std::optional<URL> served;
    bool listed = false;
    client->getFolderContentsWithURL(
        user->magicBriefcase->URLByAppendingPathComponent("contents"),
        [&](std::vector<SugarSyncFolderEntry> entries, std::optional<SugarSyncError>) {
            for (const auto& entry : entries) {
                if (const auto* file = std::get_if<std::shared_ptr<SugarSyncCollectionFile>>(&entry))
                    served = (*file)->ref;
            }
            listed = true;
        });
    RunLoop::main().runUntil([&] { return listed; }, 30);
    if (!served) {
        std::fprintf(stderr, "the fake serves no file\n");
        return 1;
    }

    std::vector<double> upTimes, curlUpTimes, downTimes, curlDownTimes;
    double curlPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        std::optional<URL> created;
        bool made = false;
        // Each round creates a new file named "take 0.mp3", "take 1.mp3" and so on. The upload
        // clock starts only after creation, so it times the byte transfer alone.
        client->createFileNamed("take " + std::to_string(round) + ".mp3", "audio/mpeg", *user->magicBriefcase,
                                [&](std::optional<URL> location, std::optional<SugarSyncError>) {
                                    created = location;
                                    made = true;
                                });
        RunLoop::main().runUntil([&] { return made; }, 30);
        if (!created) return 1;
        auto start = std::chrono::steady_clock::now();
        if (!runToEnd([&](auto done) { client->uploadFileWithURL(*created, recording, done); })) return 1;
        upTimes.push_back(secondsSince(start));

        // curl sends the client's own access token. It uploads to the same created file's /data
        // address, so it carries the same bytes to the same place.
        const std::string token = client->accessToken()->absoluteString();
        const std::string dataAddress = created->absoluteString() + "/data";
        // A header given as "Expect:" or "Content-Type:" with nothing after the colon makes curl
        // drop that header. This stops curl from waiting for a 100-continue reply and from sending
        // a content type.
        const CommandRun curlUp =
            runCommand({"curl", "-sS", "-f", "-H", "Expect:", "-H", "Authorization: " + token, "-H",
                        "Content-Type:", "-T", recording, dataAddress},
                       folder + "/curl-up.txt");
        const std::string downloaded = folder + "/down.mp3";
        start = std::chrono::steady_clock::now();
        if (!runToEnd([&](auto done) { client->downloadFileDataWithURL(*served, downloaded, done); }))
            return 1;
        downTimes.push_back(secondsSince(start));
        // The client's copy is size-checked and deleted before curl runs, so curl's download
        // writes a new file at the same path.
        const bool whole = std::filesystem::file_size(downloaded) == fileBytes;
        std::filesystem::remove(downloaded);
        const CommandRun curlDown = runCommand({"curl", "-sS", "-f", "-H", "Authorization: " + token, "-o",
                                                downloaded, served->absoluteString() + "/data"},
                                               folder + "/curl-down.txt");
        // Any incomplete transfer ends the program before the round's times are kept, so every
        // median is built only from whole transfers.
        if (!whole || !curlUp.succeeded || !curlDown.succeeded ||
            std::filesystem::file_size(downloaded) != fileBytes) {
            std::fprintf(stderr, "a transfer did not carry the whole file\n");
            return 1;
        }
        std::filesystem::remove(downloaded);
        curlUpTimes.push_back(curlUp.seconds);
        curlDownTimes.push_back(curlDown.seconds);
        // curlPeak is the largest peak seen across all curl runs in both directions.
        curlPeak = std::max({curlPeak, curlUp.peakMegabytes, curlDown.peakMegabytes});
    }
    const double megabytes = static_cast<double>(fileBytes) / (1024 * 1024);
    // With three rounds, the median is the middle time after sorting.
    const double up = median(upTimes), curlUp = median(curlUpTimes);
    const double down = median(downTimes), curlDown = median(curlDownTimes);
    // This measures only this process; the fake and curl run in processes of their own.
    const double peak = peakMegabytesOfThisProcess();
    std::printf(
        "sugarsync: %.0f MB up and down through the SugarSync client on the fake (median of %d rounds)\n",
        megabytes, rounds);
    std::printf("  client upload    %6.3f s  %7.1f MB/s\n", up, megabytes / up);
    std::printf("  curl -T          %6.3f s  %7.1f MB/s\n", curlUp, megabytes / curlUp);
    std::printf("  client download  %6.3f s  %7.1f MB/s\n", down, megabytes / down);
    std::printf("  curl -o          %6.3f s  %7.1f MB/s\n", curlDown, megabytes / curlDown);
    std::printf("  peak memory      client process %6.1f MB, curl %6.1f MB\n", peak, curlPeak);
    // curl's time divided by ours equals our throughput divided by curl's. For example, curl
    // taking 2 s against our 2.5 s gives 0.8, which misses the 0.9 goal.
    std::printf("  throughput ratio up %5.2f, down %5.2f\n", curlUp / up, curlDown / down);
    reportGoal("upload throughput at least 0.9 x curl's", curlUp / up >= 0.9);
    reportGoal("download throughput at least 0.9 x curl's", curlDown / down >= 0.9);
    reportGoal("peak memory of the client process under 64 MB", peak < memoryGoalMegabytes);
    return 0;
}

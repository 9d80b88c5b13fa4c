// A 200 MB upload from a file through the HTTP core (URLSession upload task, body streamed from the file)
// against curl sending the same body (`curl -T FILE -X POST`, also streamed) to the same local server,
// which runs in a process of its own and only counts the bytes. Prints the throughput of each, their
// ratio (goal: at least 0.9) and the peak memory of each process.

#include "support/Goal.h"
#include "support/LocalServerProcess.h"
#include "support/ProcessMeasurements.h"
#include "support/Timing.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSession.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t uploadBytes = 200u * 1024 * 1024;
constexpr int rounds = 3;

std::unique_ptr<LocalHTTPServer> makeCountingServer() {
    auto server = std::make_unique<LocalHTTPServer>();
    server->setRequestBodies(RequestBodies::countedOnly);
    server->route("POST", "/upload", [](const RecordedRequest& request, httplib::Response& response) {
        response.set_content("received " + std::to_string(request.bodyLength), "text/plain");
    });
    return server;
}

void writeFile(const std::string& path) {
    std::ofstream file(path, std::ios::binary);
    std::vector<char> block(1024 * 1024);
    for (std::size_t index = 0; index < block.size(); ++index)
        block[index] = static_cast<char>(index * 31 % 251);
    for (std::size_t written = 0; written < uploadBytes; written += block.size())
        file.write(block.data(), block.size());
}

// One upload through the core; the time it took, or a negative value when the server did not get it all.
double uploadThroughCore(const std::string& address, const std::string& path) {
    URLRequest request(URL::URLWithString(address));
    request.httpMethod = "POST";
    request.setValue("application/octet-stream", "Content-Type");
    std::string answer;
    bool ended = false;
    auto session = URLSession::sessionWithConfiguration({}, {}, &NSOperationQueue::mainQueue());
    auto task = session->uploadTaskWithRequest(request, HTTPBody::fromFile(path),
                                               [&](const auto& data, const auto&, const auto& error) {
                                                   if (data && !error)
                                                       answer.assign(data->begin(), data->end());
                                                   ended = true;
                                               });
    const auto start = std::chrono::steady_clock::now();
    task->resume();
    RunLoop::main().runUntil([&] { return ended; }, 600);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return answer == "received " + std::to_string(uploadBytes) ? seconds : -1;
}

} // namespace

int main() {
    LocalServerProcess server(makeCountingServer); // before any thread: it forks
    RunLoop::main();
    const TemporaryFolder temporary;
    const std::string& folder = temporary.path();
    const std::string path = folder + "/body.bin";
    const std::string curlOutput = folder + "/curl-answer.txt";
    writeFile(path);
    const std::string address = server.baseURL() + "/upload";

    std::vector<double> coreTimes, curlTimes;
    double curlPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        const double core = uploadThroughCore(address, path);
        const CommandRun curl = runCommand({"curl", "-sS", "-X", "POST", "-H", "Expect:", "-H",
                                            "Content-Type: application/octet-stream", "-T", path, address},
                                           curlOutput);
        std::ifstream answerFile(curlOutput);
        const std::string curlAnswer((std::istreambuf_iterator<char>(answerFile)), {});
        if (core < 0 || !curl.succeeded || curlAnswer != "received " + std::to_string(uploadBytes)) {
            std::fprintf(stderr, "an upload did not arrive whole\n");
            return 1;
        }
        coreTimes.push_back(core);
        curlTimes.push_back(curl.seconds);
        curlPeak = std::max(curlPeak, curl.peakMegabytes);
    }
    const double coreSeconds = median(coreTimes);
    const double curlSeconds = median(curlTimes);
    const double megabytes = static_cast<double>(uploadBytes) / (1024 * 1024);
    std::printf("upload: %.0f MB POSTed from a file to a local server (median of %d rounds)\n", megabytes,
                rounds);
    std::printf("  HTTP core        %6.3f s  %7.1f MB/s  peak memory %6.1f MB\n", coreSeconds,
                megabytes / coreSeconds, peakMegabytesOfThisProcess());
    std::printf("  curl -T          %6.3f s  %7.1f MB/s  peak memory %6.1f MB\n", curlSeconds,
                megabytes / curlSeconds, curlPeak);
    const double ratio = curlSeconds / coreSeconds;
    std::printf("  throughput ratio %6.2f\n", ratio);
    reportGoal("throughput at least 0.9 x curl's", ratio >= 0.9);
    return 0;
}

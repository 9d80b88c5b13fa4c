// A 200 MB recording uploaded to Box through BoxManager::uploadFile (a multipart body whose file part is
// streamed from the file) against curl sending the same multipart body, to the fake Box upload host. The
// host runs in a process of its own, reads every body strictly as multipart and counts the file part's
// bytes. Prints the throughput of each, their ratio (goal: at least 0.9) and the peak memory of each
// process.

#include "support/Goal.h"
#include "support/LocalServerProcess.h"
#include "support/ProcessMeasurements.h"
#include "support/Timing.h"
#include "support/cloud/FakeBoxService.h"

#include "cloud/box/BoxManager.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSUUID.h"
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
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t uploadBytes = 200u * 1024 * 1024;
constexpr int rounds = 3;
const std::string accessToken = "bench-access-token";

void writeRecording(const std::string& path) {
    std::ofstream file(path, std::ios::binary);
    std::vector<char> block(1024 * 1024);
    for (std::size_t index = 0; index < block.size(); ++index)
        block[index] = static_cast<char>(index * 31 % 251);
    for (std::size_t written = 0; written < uploadBytes; written += block.size())
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// The multipart body BoxManager sends for a file of that name, written out whole for curl.
void writeMultipartBody(const std::string& path, const std::string& recording, const std::string& name,
                        const std::string& boundary) {
    std::ofstream body(path, std::ios::binary);
    body << "--" << boundary << "\r\n"
         << "Content-Disposition: form-data; name=\"attributes\"\r\n\r\n"
         << R"({"name":")" << name << R"(","parent":{"id":"0"}})"
         << "\r\n"
         << "--" << boundary << "\r\n"
         << "Content-Disposition: form-data; name=\"file\"; filename=\"" << name << "\"\r\n"
         << "Content-Type: application/octet-stream\r\n\r\n";
    body << std::ifstream(recording, std::ios::binary).rdbuf();
    body << "\r\n--" << boundary << "--\r\n";
}

// One upload through BoxManager; the time it took, or a negative value when the host refused it.
double uploadThroughBoxManager(const std::string& path) {
    auto manager = std::make_shared<BoxManager>();
    bool ended = false;
    bool succeeded = false;
    const auto start = std::chrono::steady_clock::now();
    manager->uploadFile(
        URL::fileURLWithPath(path), "0", accessToken, [](double) {},
        [&](bool success) {
            succeeded = success;
            ended = true;
        });
    RunLoop::main().runUntil([&] { return ended; }, 600);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return succeeded ? seconds : -1;
}

} // namespace

int main() {
    // Before any thread: it forks.
    LocalServerProcess server([] {
        return FakeBoxService::makeUploadServer(accessToken, FakeBoxService::UploadedContent::countedOnly);
    });
    RunLoop::main();
    const TemporaryFolder temporary;
    const std::string& folder = temporary.path();
    std::filesystem::create_directory(folder + "/home");
    ApplicationHome::setPath(folder + "/home");
    ::setenv("QUORVANE_BOX_UPLOAD_BASE_URL", server.baseURL().c_str(), 1);
    reloadServiceConfiguration();
    const std::string recording = folder + "/recording.mp3";
    const std::string body = folder + "/body.bin";
    const std::string curlOutput = folder + "/curl-answer.txt";
    writeRecording(recording);
    const std::string address = server.baseURL() + "/api/2.0/files/content";

    std::vector<double> managerTimes, curlTimes;
    double curlPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each upload has a name of its own, as the host refuses a name it holds.
        const std::string linked = folder + "/take " + std::to_string(round) + ".mp3";
        if (::link(recording.c_str(), linked.c_str()) != 0) return 1;
        const double managerSeconds = uploadThroughBoxManager(linked);

        const std::string boundary = "Boundary-" + NSUUID().UUIDString();
        writeMultipartBody(body, recording, "curl take " + std::to_string(round) + ".mp3", boundary);
        const CommandRun curl = runCommand(
            {"curl", "-sS", "-X", "POST", "-H", "Expect:", "-H", "Authorization: Bearer " + accessToken, "-H",
             "Content-Type: multipart/form-data; boundary=" + boundary, "-T", body, address},
            curlOutput);
        std::ifstream answerFile(curlOutput);
        const std::string curlAnswer((std::istreambuf_iterator<char>(answerFile)), {});
        if (managerSeconds < 0 || !curl.succeeded ||
            curlAnswer.find("\"size\":" + std::to_string(uploadBytes)) == std::string::npos) {
            std::fprintf(stderr, "an upload was refused: %s\n", curlAnswer.c_str());
            return 1;
        }
        managerTimes.push_back(managerSeconds);
        curlTimes.push_back(curl.seconds);
        curlPeak = std::max(curlPeak, curl.peakMegabytes);
    }
    const double managerSeconds = median(managerTimes);
    const double curlSeconds = median(curlTimes);
    const double megabytes = static_cast<double>(uploadBytes) / (1024 * 1024);
    std::printf("box-upload: %.0f MB multipart upload to the fake Box upload host (median of %d rounds)\n",
                megabytes, rounds);
    std::printf("  BoxManager       %6.3f s  %7.1f MB/s  peak memory %6.1f MB\n", managerSeconds,
                megabytes / managerSeconds, peakMegabytesOfThisProcess());
    std::printf("  curl -T          %6.3f s  %7.1f MB/s  peak memory %6.1f MB\n", curlSeconds,
                megabytes / curlSeconds, curlPeak);
    const double ratio = curlSeconds / managerSeconds;
    std::printf("  throughput ratio %6.2f\n", ratio);
    reportGoal("throughput at least 0.9 x curl's", ratio >= 0.9);
    return 0;
}

// WebDAV throughput on a local `rclone serve webdav` with a login: a 100 MB upload (PUT streamed from the
// file) and download (GET streamed into a hidden file, then moved into place as the browser does) through
// the WebDAV client kit, against `curl -T` and `curl -o` on the same server, both curls logging in from a
// netrc file. Prints each time and the ratio of our throughput to curl's; the goal is at least 0.9.

#include "platform/foundation/RunLoop.h"
#include "platform/kits/webdav/WebDAVClient.h"
#include "platform/kits/webdav/WebDAVRequestDelegate.h"
#include "support/RcloneWebDAVServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::size_t fileBytes = 100 * 1024 * 1024;
constexpr int rounds = 3;
const RcloneWebDAVLogin login{"bench", "bench-secret"};

double seconds(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) {
        std::fprintf(stderr, "a transfer failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Waits for one request and, for a download, moves the file into place as the browser does.
class Transfer : public WebDAVRequestDelegate {
  public:
    explicit Transfer(std::string keepAs = "") : keepAs_(std::move(keepAs)) {}
    void requestDidSucceedWithResult(const WebDAVRequest&, const WebDAVResult& result) override {
        succeeded = keepAs_.empty() || std::rename(result.downloadedFilePath.c_str(), keepAs_.c_str()) == 0;
    }
    void requestDidFailWithError(const WebDAVRequest&, const Error& error) override {
        std::fprintf(stderr, "%s\n", error.localizedDescription.c_str());
        succeeded = false;
    }
    std::optional<bool> succeeded;

  private:
    std::string keepAs_;
};

bool runThroughKit(
    WebDAVClient& client,
    const std::function<std::shared_ptr<WebDAVRequest>(std::weak_ptr<WebDAVRequestDelegate>)>& makeRequest,
    const std::string& keepAs = "") {
    const auto transfer = std::make_shared<Transfer>(keepAs);
    client.enqueueRequest(makeRequest(transfer));
    RunLoop::main().runUntil([&] { return transfer->succeeded.has_value(); }, 600);
    return transfer->succeeded.value_or(false);
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

} // namespace

int main() {
    RunLoop::main();
    RcloneWebDAVServer server({login, RcloneWebDAVTransport::http, ""});
    TemporaryFolder local;
    std::filesystem::create_directory(server.root() + "/kit");
    std::filesystem::create_directory(server.root() + "/curl");
    const std::string source = local.file("recording.bin");
    {
        std::mt19937_64 generator(1);
        std::vector<std::uint64_t> block(fileBytes / sizeof(std::uint64_t));
        for (auto& word : block)
            word = generator();
        std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(block.data()), fileBytes);
    }
    const std::string netrc = local.file("netrc");
    std::ofstream(netrc) << "machine 127.0.0.1 login " << login.user << " password " << login.password
                         << "\n";
    ::chmod(netrc.c_str(), 0600);
    const std::string curl = "curl --silent --show-error --fail --netrc-file '" + netrc + "' ";

    auto client =
        WebDAVClient::clientWithRootURL(URL::URLWithString(server.rootURL()), login.user, login.password);
    // The browser lists a folder before it sends anything, which answers the server's challenge.
    runThroughKit(*client, [](auto delegate) { return WebDAVRequest::propfindRequest("/", delegate); });

    std::vector<double> kitUploads, curlUploads, kitDownloads, curlDownloads;
    for (int round = 0; round < rounds; ++round) {
        kitUploads.push_back(seconds([&] {
            return runThroughKit(*client, [&](auto delegate) {
                return WebDAVRequest::putRequest("/kit/recording.bin", source, delegate);
            });
        }));
        curlUploads.push_back(seconds([&] {
            return run(curl + "-o /dev/null -T '" + source + "' " + server.rootURL() + "curl/recording.bin");
        }));
        std::filesystem::remove(local.file("kit.bin"));
        kitDownloads.push_back(seconds([&] {
            return runThroughKit(
                *client,
                [&](auto delegate) {
                    return WebDAVRequest::getRequest("/kit/recording.bin", local.path(), delegate);
                },
                local.file("kit.bin"));
        }));
        curlDownloads.push_back(seconds([&] {
            return run(curl + "-o '" + local.file("curl.bin") + "' " + server.rootURL() +
                       "curl/recording.bin");
        }));
    }
    if (std::filesystem::file_size(local.file("kit.bin")) != fileBytes ||
        std::filesystem::file_size(server.root() + "/kit/recording.bin") != fileBytes) {
        std::fprintf(stderr, "a transfer was cut short\n");
        return 1;
    }

    const double megabytes = static_cast<double>(fileBytes) / (1024 * 1024);
    const auto line = [&](const char* name, double time) {
        std::printf("  %-28s %7.3f s  %8.1f MB/s\n", name, time, megabytes / time);
    };
    std::printf("webdav: 100 MB each way on rclone serve webdav at 127.0.0.1 (median of %d rounds)\n",
                rounds);
    line("upload, WebDAV kit PUT", median(kitUploads));
    line("upload, curl -T", median(curlUploads));
    std::printf("  upload ratio (ours/curl)     %7.2f (goal: at least 0.9)\n",
                median(curlUploads) / median(kitUploads));
    line("download, WebDAV kit GET", median(kitDownloads));
    line("download, curl -o", median(curlDownloads));
    std::printf("  download ratio (ours/curl)   %7.2f (goal: at least 0.9)\n",
                median(curlDownloads) / median(kitDownloads));
    return 0;
}

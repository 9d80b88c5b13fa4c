// WebDAV throughput on a local `rclone serve webdav` with a login: a 100 MB upload (PUT streamed from the
// file) and download (GET streamed into a hidden file, then moved into place as the browser does) through
// the WebDAV client kit, against `curl -T` and `curl -o` on the same server, both curls logging in from a
// netrc file. The kit puts a download on the disk before it names it, so `curl -o` is followed by `sync` of
// its file. Prints each time and the ratio of our throughput to curl's; the goal is at least 0.9.

#include "platform/foundation/RunLoop.h"
#include "platform/kits/webdav/WebDAVClient.h"
#include "platform/kits/webdav/WebDAVRequestDelegate.h"
#include "support/RcloneWebDAVServer.h"
#include "support/Timing.h"
#include "support/TransferBenchmark.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t fileBytes = 100 * 1024 * 1024;
constexpr int rounds = 3;
const RcloneWebDAVLogin login{"bench", "bench-secret"};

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

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

} // namespace

int main() {
    RunLoop::main();
    RcloneWebDAVServer server({login, RcloneWebDAVTransport::http, ""});
    TemporaryFolder local;
    std::filesystem::create_directory(server.root() + "/kit");
    std::filesystem::create_directory(server.root() + "/curl");
    const std::string source = local.file("recording.bin");
    writeBenchmarkFile(source, fileBytes);
    const auto curl = curlArgumentsWithLogin(local.path(), login.user, login.password);

    auto client =
        WebDAVClient::clientWithRootURL(URL::URLWithString(server.rootURL()), login.user, login.password);
    // The browser lists a folder before it sends anything, which answers the server's challenge.
    runThroughKit(*client, [](auto delegate) { return WebDAVRequest::propfindRequest("/", delegate); });

    TransferTimes times;
    for (int round = 0; round < rounds; ++round) {
        times.ourUploads.push_back(secondsTakenBy([&] {
            return runThroughKit(*client, [&](auto delegate) {
                return WebDAVRequest::putRequest("/kit/recording.bin", source, delegate);
            });
        }));
        times.curlUploads.push_back(secondsTakenBy([&] {
            return runQuietly(
                with(curl, {"-o", "/dev/null", "-T", source, server.rootURL() + "curl/recording.bin"}));
        }));
        std::filesystem::remove(local.file("kit.bin"));
        times.ourDownloads.push_back(secondsTakenBy([&] {
            return runThroughKit(
                *client,
                [&](auto delegate) {
                    return WebDAVRequest::getRequest("/kit/recording.bin", local.path(), delegate);
                },
                local.file("kit.bin"));
        }));
        times.curlDownloads.push_back(secondsTakenBy([&] {
            return runQuietly(
                       with(curl, {"-o", local.file("curl.bin"), server.rootURL() + "curl/recording.bin"})) &&
                   runQuietly({"sync", local.file("curl.bin")});
        }));
    }
    if (std::filesystem::file_size(local.file("kit.bin")) != fileBytes ||
        std::filesystem::file_size(server.root() + "/kit/recording.bin") != fileBytes) {
        std::fprintf(stderr, "a transfer was cut short\n");
        return 1;
    }

    printTransferReport("webdav: 100 MB each way on rclone serve webdav at 127.0.0.1", fileBytes,
                        "WebDAV kit PUT", "WebDAV kit GET", times);
    return 0;
}

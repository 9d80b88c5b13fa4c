// FTP throughput on a local pyftpdlib: a 100 MB upload through the FTP client kit against `curl -T`,
// and a 100 MB download through the FTP read stream (events on the main run loop, each read written to
// a file) against `curl -o`, both curls logging in from a netrc file. Prints each time and the ratio of
// our throughput to curl's; the goal is a ratio of at least 0.9.

#include "platform/foundation/RunLoop.h"
#include "platform/kits/ftp/CFReadStream.h"
#include "platform/kits/ftp/FTPClient.h"
#include "recording/AppendingFile.h"
#include "support/FTPTestServer.h"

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

// Writes each read of a read stream to a file until the stream ends.
class DownloadToFile : public NSStreamDelegate {
  public:
    explicit DownloadToFile(AppendingFile file) : file_(std::move(file)) {}
    void stream(FTPStream& aStream, NSStreamEvent eventCode) override {
        if (eventCode == NSStreamEvent::errorOccurred) return finish(aStream, false);
        if (eventCode != NSStreamEvent::hasBytesAvailable) return;
        const long count = static_cast<CFReadStream&>(aStream).read(buffer_.data(), buffer_.size());
        if (count <= 0) return finish(aStream, count == 0);
        if (!file_.append(buffer_.data(), static_cast<std::size_t>(count))) finish(aStream, false);
    }
    std::optional<bool> succeeded;

  private:
    void finish(FTPStream& aStream, bool success) {
        aStream.close();
        succeeded = success;
    }
    AppendingFile file_;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(CFReadStream::maximumReadLength);
};

bool downloadThroughReadStream(const std::string& url, const FTPTestUser& user, const std::string& path) {
    std::filesystem::remove(path);
    auto file = AppendingFile::open(path);
    if (!file) return false;
    const auto delegate = std::make_shared<DownloadToFile>(std::move(*file));
    const auto stream = CFReadStreamCreateWithFTPURL(URL::URLWithString(url));
    stream->setProperty(user.name, kCFStreamPropertyFTPUserName);
    stream->setProperty(user.password, kCFStreamPropertyFTPPassword);
    stream->setDelegate(delegate);
    stream->scheduleInRunLoop(RunLoop::main());
    stream->open();
    RunLoop::main().runUntil([&] { return delegate->succeeded.has_value(); }, 600);
    return delegate->succeeded.value_or(false) && std::filesystem::file_size(path) == fileBytes;
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

} // namespace

int main() {
    RunLoop::main();
    FTPTestServer server;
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
    std::ofstream(netrc) << "machine 127.0.0.1 login " << FTPTestServer::writer.name << " password "
                         << FTPTestServer::writer.password << "\n";
    ::chmod(netrc.c_str(), 0600);
    const std::string curl = "curl --silent --show-error --fail --netrc-file '" + netrc + "' ";

    FTPClient client;
    const FTPServer destination = FTPServer::serverWithDestination(
        server.location() + "/kit", FTPTestServer::writer.name, FTPTestServer::writer.password);
    std::vector<double> kitUploads, curlUploads, streamDownloads, curlDownloads;
    for (int round = 0; round < rounds; ++round) {
        kitUploads.push_back(seconds([&] { return client.uploadFile(source, destination); }));
        curlUploads.push_back(
            seconds([&] { return run(curl + "-T '" + source + "' " + server.url("/curl/")); }));
        streamDownloads.push_back(seconds([&] {
            return downloadThroughReadStream(server.url("/kit/recording.bin"), FTPTestServer::writer,
                                             local.file("stream.bin"));
        }));
        curlDownloads.push_back(seconds([&] {
            return run(curl + "-o '" + local.file("curl.bin") + "' " + server.url("/curl/recording.bin"));
        }));
    }

    const double megabytes = static_cast<double>(fileBytes) / (1024 * 1024);
    const auto line = [&](const char* name, double time) {
        std::printf("  %-28s %7.3f s  %8.1f MB/s\n", name, time, megabytes / time);
    };
    std::printf("ftp: 100 MB each way on pyftpdlib at 127.0.0.1 (median of %d rounds)\n", rounds);
    line("upload, FTP client kit", median(kitUploads));
    line("upload, curl -T", median(curlUploads));
    std::printf("  upload ratio (ours/curl)     %7.2f (goal: at least 0.9)\n",
                median(curlUploads) / median(kitUploads));
    line("download, FTP read stream", median(streamDownloads));
    line("download, curl -o", median(curlDownloads));
    std::printf("  download ratio (ours/curl)   %7.2f (goal: at least 0.9)\n",
                median(curlDownloads) / median(streamDownloads));
    return 0;
}

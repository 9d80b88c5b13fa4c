// FTP throughput on a local pyftpdlib: a 100 MB upload through the FTP client kit against `curl -T`,
// and a 100 MB download through the FTP read stream (events on the main run loop, each read written to
// the browser's download file, which puts it on the disk as it keeps it) against `curl -o` followed by
// `sync` of its file, both curls logging in from a netrc file. Prints each time and the ratio of our
// throughput to curl's; the goal is a ratio of at least 0.9.

#include "cloud/ftp/FTPDownloadFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ftp/CFReadStream.h"
#include "platform/kits/ftp/FTPClient.h"
#include "support/FTPTestServer.h"
#include "support/Timing.h"
#include "support/TransferBenchmark.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t fileBytes = 100 * 1024 * 1024;
constexpr int rounds = 3;

// Writes each read of a read stream to the download file until the stream ends, then keeps the file.
class DownloadToFile : public NSStreamDelegate {
  public:
    explicit DownloadToFile(FTPDownloadFile file) : file_(std::move(file)) {}
    void stream(FTPStream& aStream, NSStreamEvent eventCode) override {
        if (eventCode == NSStreamEvent::errorOccurred) return finish(aStream, false);
        if (eventCode != NSStreamEvent::hasBytesAvailable) return;
        const long count = static_cast<CFReadStream&>(aStream).read(buffer_.data(), buffer_.size());
        if (count <= 0) return finish(aStream, count == 0 && file_.keep().ok());
        if (!file_.write(buffer_.data(), static_cast<std::size_t>(count)).ok()) finish(aStream, false);
    }
    std::optional<bool> succeeded;

  private:
    void finish(FTPStream& aStream, bool success) {
        aStream.close();
        succeeded = success;
    }
    FTPDownloadFile file_;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(CFReadStream::maximumReadLength);
};

bool downloadThroughReadStream(const std::string& url, const FTPTestUser& user, const std::string& path) {
    std::filesystem::remove(path);
    // The browser knows the size from the listing, as here.
    auto file = FTPDownloadFile::create(std::filesystem::path(path).parent_path(),
                                        std::filesystem::path(path).filename(), DeclaredSize::of(fileBytes));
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

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

} // namespace

int main() {
    RunLoop::main();
    FTPTestServer server;
    TemporaryFolder local;
    std::filesystem::create_directory(server.root() + "/kit");
    std::filesystem::create_directory(server.root() + "/curl");
    const std::string source = local.file("recording.bin");
    writeBenchmarkFile(source, fileBytes);
    const auto curl =
        curlArgumentsWithLogin(local.path(), FTPTestServer::writer.name, FTPTestServer::writer.password);

    FTPClient client;
    const FTPServer destination = FTPServer::serverWithDestination(
        server.location() + "/kit", FTPTestServer::writer.name, FTPTestServer::writer.password);
    TransferTimes times;
    for (int round = 0; round < rounds; ++round) {
        times.ourUploads.push_back(secondsTakenBy([&] { return client.uploadFile(source, destination); }));
        times.curlUploads.push_back(secondsTakenBy([&] {
            return runQuietly(with(curl, {"-T", source, server.url("/curl/")}));
        }));
        times.ourDownloads.push_back(secondsTakenBy([&] {
            return downloadThroughReadStream(server.url("/kit/recording.bin"), FTPTestServer::writer,
                                             local.file("stream.bin"));
        }));
        times.curlDownloads.push_back(secondsTakenBy([&] {
            return runQuietly(
                       with(curl, {"-o", local.file("curl.bin"), server.url("/curl/recording.bin")})) &&
                   runQuietly({"sync", local.file("curl.bin")});
        }));
    }

    printTransferReport("ftp: 100 MB each way on pyftpdlib at 127.0.0.1", fileBytes, "FTP client kit",
                        "FTP read stream", times);
    return 0;
}

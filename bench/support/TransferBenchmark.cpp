#include "support/TransferBenchmark.h"

#include "support/Goal.h"
#include "support/ProcessMeasurements.h"
#include "support/Timing.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sys/stat.h>

void writeBenchmarkFile(const std::string& path, std::size_t bytes) {
    // Written a block at a time, so the file's size does not show in the peak memory the benchmark reports.
    std::mt19937_64 generator(1);
    std::vector<std::uint64_t> block(1 << 17);
    std::ofstream file(path, std::ios::binary);
    for (std::size_t written = 0; written < bytes;) {
        for (auto& word : block)
            word = generator();
        const std::size_t count = std::min(bytes - written, block.size() * sizeof(std::uint64_t));
        file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(count));
        written += count;
    }
}

std::vector<std::string> curlArgumentsWithLogin(const std::string& folder, const std::string& user,
                                                const std::string& password) {
    const std::string netrc = folder + "/netrc";
    std::ofstream(netrc) << "machine 127.0.0.1 login " << user << " password " << password << "\n";
    ::chmod(netrc.c_str(), 0600);
    return {"curl", "--silent", "--show-error", "--fail", "--netrc-file", netrc};
}

bool runQuietly(const std::vector<std::string>& arguments) {
    return runCommand(arguments, "/dev/null").succeeded;
}

void printTransferReport(const std::string& title, std::size_t bytes, const std::string& ourUploadName,
                         const std::string& ourDownloadName, const TransferTimes& times) {
    const double megabytes = static_cast<double>(bytes) / (1024 * 1024);
    const auto line = [&](const std::string& name, double time) {
        std::printf("  %-28s %7.3f s  %8.1f MB/s\n", name.c_str(), time, megabytes / time);
    };
    std::printf("%s (median of %zu rounds)\n", title.c_str(), times.ourUploads.size());
    line("upload, " + ourUploadName, median(times.ourUploads));
    line("upload, curl -T", median(times.curlUploads));
    const double uploadRatio = median(times.curlUploads) / median(times.ourUploads);
    std::printf("  upload ratio (ours/curl)     %7.2f\n", uploadRatio);
    reportGoal("upload throughput at least 0.9 x curl's", uploadRatio >= 0.9);
    line("download, " + ourDownloadName, median(times.ourDownloads));
    line("download, curl -o", median(times.curlDownloads));
    const double downloadRatio = median(times.curlDownloads) / median(times.ourDownloads);
    std::printf("  download ratio (ours/curl)   %7.2f\n", downloadRatio);
    reportGoal("download throughput at least 0.9 x curl's", downloadRatio >= 0.9);
}

#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the file-transfer benchmarks share: a file to send, curl logging in from a netrc file as the peer,
// and the report of both directions as ratios against curl.

// Writes that many pseudo-random bytes (the same each run) to the path.
void writeBenchmarkFile(const std::string& path, std::size_t bytes);

// Writes a netrc file (mode 0600) in the folder with the login for 127.0.0.1 and returns the start of a
// curl command line that uses it: curl --silent --show-error --fail --netrc-file FOLDER/netrc.
std::vector<std::string> curlArgumentsWithLogin(const std::string& folder, const std::string& user,
                                                const std::string& password);

// Runs the command (no shell) with its output thrown away; whether it exited with 0.
bool runQuietly(const std::vector<std::string>& arguments);

// Seconds of each round, ours and curl's, each way.
struct TransferTimes {
    std::vector<double> ourUploads;
    std::vector<double> curlUploads;
    std::vector<double> ourDownloads;
    std::vector<double> curlDownloads;
};

// Prints the median time and throughput of each, and the ratios of our throughput to curl's with their
// goals (at least 0.9).
void printTransferReport(const std::string& title, std::size_t bytes, const std::string& ourUploadName,
                         const std::string& ourDownloadName, const TransferTimes& times);

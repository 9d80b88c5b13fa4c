// The home list over a folder of 10,000 recordings: listing it, sorting it by date and filtering it by a
// search text, against `ls -l --sort=time` on the same folder (which reads and sorts the same entries).
// Prints each figure and their ratio; the goal is a ratio of at most 2.

#include "library/FileSearch.h"
#include "library/HomeViewModel.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int recordingCount = 10000;
constexpr int rounds = 7;

// The median wall time of a few rounds, in milliseconds.
double medianMilliseconds(const std::function<void()>& work) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

} // namespace

int main() {
    RunLoop::main();
    char pattern[] = "/tmp/quorvane-bench-library-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string home = pattern;
    const std::string documents = home + "/Documents";
    std::filesystem::create_directories(documents + "/ICloud");
    std::filesystem::create_directories(documents + "/Deleted");
    ApplicationHome::setPath(home);
    for (int index = 0; index < recordingCount; ++index) {
        std::ofstream(documents + "/take " + std::to_string(index) + ".mp3") << std::string(index % 97, 'x');
    }
    setConsoleSink([](std::string_view) {}); // the listing's console line is not what is measured

    auto model = std::make_shared<HomeViewModel>();
    std::size_t matches = 0;
    const double libraryTime = medianMilliseconds([&] {
        model->loadLocalFiles();
        matches = filesMatchingSearch(model->localFiles, "TAKE 12").size();
    });
    const std::string command = "ls -l --sort=time " + quoted(documents) + " > /dev/null";
    const double lsTime = medianMilliseconds([&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "ls failed\n");
    });
    setConsoleSink({});

    std::printf("library: %d recordings listed, sorted by date and filtered (%zu matches)\n", recordingCount,
                matches);
    std::printf("  list+sort+filter   %8.2f ms\n", libraryTime);
    std::printf("  ls -l --sort=time  %8.2f ms\n", lsTime);
    std::printf("  ratio              %8.2f (goal: at most 2)\n", libraryTime / lsTime);
    std::filesystem::remove_all(home);
    return 0;
}

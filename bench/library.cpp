// The home list over a folder of 10,000 recordings, against `ls -l --sort=time` on the same folder
// (which reads and sorts the same entries): listing it, sorting it by date and filtering it by a search
// text; the start of the home screen up to its first rows; and one change of order up to the rows
// shown again. Prints each figure and its ratio; the goal is a ratio of at most 2 for each.

#include "shared/DocumentsLayout.h"
#include "library/FileSearch.h"
#include "library/HomeScene.h"
#include "library/HomeVC.h"
#include "library/HomeViewModel.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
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
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Reads the rows the home screen shows, as a person (or the device) reads them.
std::size_t readShownRows(HomeVC& home) {
    std::size_t shown = 0;
    for (const auto& cell : home.tblViewMp3Files->visibleCells()) {
        if (!cell->textLabel()->text.empty()) ++shown;
    }
    return shown;
}

void printFigure(const char* name, double ours, double peer) {
    std::printf("  %-22s %8.2f ms   ls -l --sort=time %8.2f ms   ratio %5.2f (goal: at most 2)\n", name, ours, peer,
                ours / peer);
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

    const std::string command = "ls -l --sort=time " + quoted(documents) + " > /dev/null";
    const double lsTime = medianMilliseconds([&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "ls failed\n");
    });

    auto model = std::make_shared<HomeViewModel>();
    std::size_t matches = 0;
    const double listTime = medianMilliseconds([&] {
        model->loadLocalFiles();
        matches = filesMatchingSearch(model->localFiles, "TAKE 12").size();
    });

    // From nothing to the first screen with rows: the scene made, shown in a window (it lists the
    // documents folder as it loads and again as it appears), its visible rows read.
    registerHomeScene();
    std::shared_ptr<HomeVC> screen;
    std::size_t firstRows = 0;
    const double startTime = medianMilliseconds([&] {
        UIApplication::sharedApplication().reset();
        screen = std::dynamic_pointer_cast<HomeVC>(
            UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("HomeVC"));
        auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(UINavigationController::initWithRootViewController(screen));
        window->makeKeyAndVisible();
        firstRows = readShownRows(*screen);
    });

    // One change of order, up to the rows shown again; each round picks the next order.
    const SortCriteria orders[] = {SortCriteria::name, SortCriteria::size, SortCriteria::date};
    int next = 0;
    std::size_t sortedRows = 0;
    const double sortTime = medianMilliseconds([&] {
        screen->sortOptionSelected(orders[next++ % 3]);
        sortedRows = readShownRows(*screen);
    });
    // Durations measured meanwhile come back through the main queue; they are not part of the figures.
    RunLoop::main().runPending();
    setConsoleSink({});

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("library: %d recordings (%zu match the search, %zu and %zu rows shown)\n", recordingCount, matches,
                firstRows, sortedRows);
    printFigure("list+sort+filter", listTime, lsTime);
    printFigure("start to first rows", startTime, lsTime);
    printFigure("sort change", sortTime, lsTime);
    std::printf("  peak memory of the whole run: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::filesystem::remove_all(home);
    return 0;
}

// The home list at 10,000 and at 100,000 recordings. Start to the first screen with rows goes through the
// device (`quorvane`, from process start until it prints the table's "rows a–b of N"), against
// `ls -l --sort=time` on the same folder (which reads and sorts the same entries), one run of each in
// turn, best of five; the device's peak memory counts too. Then, in this process, the home screen's change
// of order and a search keystroke, each up to the rows shown again, against the same ls. The recordings
// are small valid MP3 files made by the recorder's own encoder, with varied names, lengths and times.

#include "library/HomeScene.h"
#include "library/HomeVC.h"
#include "library/HomeViewModel.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIWindow.h"
#include "recording/Mp3Encoder.h"
#include "settings/FirstLaunchDefaults.h"
#include "support/ChildProcessRun.h"
#include "support/Goal.h"
#include "support/ProcessMeasurements.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int rounds = 5;
constexpr int inProcessRounds = 7;
constexpr double memoryLimitMegabytes = 150;

// A few seconds' worth of short recordings in the first-launch format, as the recorder writes them.
std::vector<std::string> recordingTemplates() {
    setUserDefaults();
    const auto settings = Mp3EncoderSettings::fromUserDefaults(NSUserDefaults::standardUserDefaults());
    std::vector<std::string> templates;
    for (const double seconds : {0.1, 0.2, 0.35, 0.5, 0.8, 1.3}) {
        auto encoder = Mp3Encoder::make(settings);
        if (!encoder) return {};
        std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * settings.sampleRate));
        for (std::size_t index = 0; index < samples.size(); ++index)
            samples[index] = static_cast<std::int16_t>(
                9000 * std::sin(2 * std::numbers::pi * (180 + 40 * seconds) * index / settings.sampleRate));
        auto encoded = (*encoder)->encode(samples);
        auto flushed = (*encoder)->flush();
        if (!encoded || !flushed) return {};
        std::string bytes(encoded->begin(), encoded->end());
        bytes.append(flushed->begin(), flushed->end());
        templates.push_back(std::move(bytes));
    }
    return templates;
}

std::string recordingName(int index, std::mt19937& random) {
    static const char* const subjects[] = {
        "Meeting",       "Interview with Ana", "Lecture", "Voice memo", "Idée",
        "Band practice", "Call with the bank", "Sermon",  "Notes",      "Kindergarten play"};
    const char* subject = subjects[random() % std::size(subjects)];
    char name[128];
    switch (random() % 3) {
    case 0:
        std::snprintf(name, sizeof name, "%s %d.mp3", subject, index);
        break;
    case 1:
        std::snprintf(name, sizeof name, "%s %04d-%02d-%02d %02d.%02d (%d).mp3", subject,
                      2019 + static_cast<int>(random() % 7), 1 + static_cast<int>(random() % 12),
                      1 + static_cast<int>(random() % 28), static_cast<int>(random() % 24),
                      static_cast<int>(random() % 60), index);
        break;
    default:
        std::snprintf(name, sizeof name, "recording_%06d.mp3", index);
        break;
    }
    return name;
}

// Writes the recordings numbered first ... end - 1, each with a time of its own in the last few years;
// the folder's own time goes back too, as it is when the application starts long after the last recording.
bool writeRecordings(const std::string& documents, int first, int end,
                     const std::vector<std::string>& templates) {
    std::mt19937 random(static_cast<unsigned>(first));
    const auto now = std::chrono::system_clock::now();
    for (int index = first; index < end; ++index) {
        const std::string path = documents + "/" + recordingName(index, random);
        std::ofstream(path, std::ios::binary) << templates[random() % templates.size()];
        const auto age = std::chrono::seconds(60 + random() % (3 * 365 * 24 * 3600));
        const auto time = std::chrono::system_clock::to_time_t(now - age);
        const timespec times[2] = {{time, 0}, {time, 0}};
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return false;
    }
    const auto time = std::chrono::system_clock::to_time_t(now - std::chrono::seconds(30));
    const timespec times[2] = {{time, 0}, {time, 0}};
    return ::utimensat(AT_FDCWD, documents.c_str(), times, 0) == 0;
}

double peakMegabytesOf(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Starts the device on the data folder with a script that quits, and times it from the start of the
// process to the moment it prints the first table with rows; peak memory sampled every 2 ms until then.
CommandRun deviceToFirstRows(const std::string& home, const std::string& script) {
    int output[2];
    if (::pipe(output) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments = {QUORVANE_DEVICE_PATH, "--home", home,       "--mic", "silence",
                                          "--speaker",          "null",   "--script", script};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    CommandRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        return run;
    }
    std::string printed;
    bool rowsShown = false;
    char buffer[1 << 16];
    while (true) {
        pollfd ready{output[0], POLLIN, 0};
        if (::poll(&ready, 1, 2) > 0) {
            const ssize_t length = ::read(output[0], buffer, sizeof buffer);
            if (length <= 0) break;
            if (!rowsShown) {
                printed.append(buffer, static_cast<std::size_t>(length));
                if (printed.find("\n  rows ") != std::string::npos) {
                    run.seconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    rowsShown = true;
                }
            }
        }
        run.peakMegabytes = std::max(run.peakMegabytes, peakMegabytesOf(child));
    }
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.succeeded = rowsShown && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Reads the rows the home screen shows, as a person (or the device) reads them.
std::size_t readShownRows(HomeVC& home) {
    std::size_t shown = 0;
    for (const auto& cell : home.tblViewMp3Files->visibleCells()) {
        if (!cell->textLabel()->text.empty()) ++shown;
    }
    return shown;
}

double medianMilliseconds(const std::function<void()>& work) {
    std::vector<double> times;
    for (int round = 0; round < inProcessRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double lsMilliseconds(const std::string& documents) {
    std::vector<double> times;
    for (int round = 0; round < inProcessRounds; ++round)
        times.push_back(1000 * runCommand({"ls", "-l", "--sort=time", documents}, "/dev/null").seconds);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The home screen made and shown in this process; then a change of order and a search keystroke, each up
// to the rows shown again, against ls (medians).
void measureOnTheScreen(const std::string& documents, int count) {
    setConsoleSink([](std::string_view) {});
    NSUserDefaults::resetStandardUserDefaults();
    UIApplication::sharedApplication().reset();
    auto screen = std::dynamic_pointer_cast<HomeVC>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("HomeVC"));
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(UINavigationController::initWithRootViewController(screen));
    window->makeKeyAndVisible();
    const SortCriteria orders[] = {SortCriteria::name, SortCriteria::size, SortCriteria::date};
    int next = 0;
    std::size_t rows = 0;
    const double sortTime = medianMilliseconds([&] {
        screen->sortOptionSelected(orders[next++ % 3]);
        rows = std::max(rows, readShownRows(*screen));
    });
    const char* const keystrokes[] = {"m", "me", "mee", "meet", "meeti", "meetin", "meeting"};
    next = 0;
    const double searchTime = medianMilliseconds([&] {
        screen->viewModel->setSearchText(keystrokes[next++ % std::size(keystrokes)]);
        rows = std::max(rows, readShownRows(*screen));
    });
    screen->viewModel->setSearchText("");
    RunLoop::main().runPending();
    setConsoleSink({});
    const double ls = lsMilliseconds(documents);
    std::printf("  %-26s %8.2f ms   ls -l --sort=time %8.2f ms   ratio %5.2f\n", "change of order", sortTime,
                ls, sortTime / ls);
    std::printf("  %-26s %8.2f ms   ls -l --sort=time %8.2f ms   ratio %5.2f\n", "search keystroke",
                searchTime, ls, searchTime / ls);
    const std::string at = " at " + std::to_string(count);
    reportGoal("a change of order at most 2 x ls" + at, rows > 0 && sortTime <= 2 * ls);
    reportGoal("a search keystroke at most 2 x ls" + at, rows > 0 && searchTime <= 2 * ls);
}

void measure(const TemporaryFolder& home, int count) {
    const std::string documents = home.file("Documents");
    const std::string script = home.file("quit.script");

    const InterleavedRuns runs = bestOfInterleavedRounds(
        rounds, [&] { return deviceToFirstRows(home.path(), script); },
        [&] {
            return runCommand({"ls", "-l", "--sort=time", documents}, "/dev/null");
        });
    std::printf("library: %d recordings, interleaved, best of %d\n", count, rounds);
    std::printf("%-44s %7.3f s %7.1f MB%s\n", "device: start to first screen with rows", runs.ours.seconds,
                runs.ours.peakMegabytes, runs.ours.succeeded ? "" : "   (failed)");
    reportAgainst("ls -l --sort=time", runs.ours, runs.peer);
    const std::string at = " at " + std::to_string(count);
    reportGoal("start to first rows at most 2 x ls" + at,
               runs.ours.succeeded && runs.peer.succeeded && runs.ours.seconds <= 2 * runs.peer.seconds);
    if (count >= 100000)
        reportGoal("device peak memory under 150 MB" + at,
                   runs.ours.succeeded && runs.ours.peakMegabytes < memoryLimitMegabytes);

    measureOnTheScreen(documents, count);
}

} // namespace

int main() {
    RunLoop::main();
    // One data folder for the device and this process (whose documents folder is fixed once read): the
    // second count adds to the recordings of the first.
    const TemporaryFolder home;
    ApplicationHome::setPath(home.path());
    std::filesystem::create_directories(home.file("Documents/ICloud"));
    std::filesystem::create_directories(home.file("Documents/Deleted"));
    std::ofstream(home.file("quit.script")) << "quit\n";
    const auto templates = recordingTemplates();
    if (templates.empty()) {
        std::fprintf(stderr, "cannot encode the recordings\n");
        return 1;
    }
    registerHomeScene();
    int written = 0;
    for (const int count : {10000, 100000}) {
        if (!writeRecordings(home.file("Documents"), written, count, templates)) {
            std::fprintf(stderr, "cannot write %d recordings\n", count);
            return 1;
        }
        written = count;
        measure(home, count);
    }
    return 0;
}

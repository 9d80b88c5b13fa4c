#include "platform/uikit/ApplicationOpener.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The signals a process ignores, from its /proc status line "SigIgn: HEX".
unsigned long long ignoredSignals(const std::string& statusLine) {
    return std::stoull(statusLine.substr(statusLine.find(':') + 1), nullptr, 16);
}

// Opens an address in desktop mode through a stand-in xdg-open that writes what it notes (shell words on
// its process, $$) to a file, then runs the rest of its script; the first line of that note ("" when the
// program never ran).
std::string openThroughStandIn(const std::string& notes, const std::string& thenRuns = "") {
    TemporaryFolder folder;
    const std::string seen = folder.file("seen");
    const std::string stub = folder.file("xdg-open");
    std::ofstream(stub) << "#!/bin/sh\n"
                        << notes << " >" << seen << ".part && mv " << seen << ".part " << seen << "\n"
                        << thenRuns << "\n";
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (folder.path() + ":" + path).c_str(), 1);
    ApplicationOpener::setMode(ApplicationOpener::Mode::desktop);

    EXPECT_TRUE(ApplicationOpener::open("https://example.org/"));
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(seen) && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    ApplicationOpener::setMode(ApplicationOpener::Mode::print);
    ::setenv("PATH", path.c_str(), 1);
    std::ifstream file(seen);
    std::string line;
    std::getline(file, line);
    return line;
}

// The device ignores SIGPIPE (a closed output ends it as quit does): the desktop's program it starts keeps
// the default, as any program expects.
TEST(ApplicationOpenerTest, TheDesktopProgramStartsWithSIGPIPEAtItsDefault) {
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const std::string line = openThroughStandIn("grep '^SigIgn:' /proc/$$/status");
    std::signal(SIGPIPE, previous);
    ASSERT_FALSE(line.empty()) << "the desktop program did not run";
    EXPECT_EQ(ignoredSignals(line) & (1ULL << (SIGPIPE - 1)), 0u) << line;
}

// What the test process holds open past 0-2 without close-on-exec (a library's file, a pipe the device
// writes) never reaches the desktop's program, which stays as long as it likes; its 0-2 are /dev/null.
TEST(ApplicationOpenerTest, TheDesktopProgramHoldsNoneOfTheDevicesDescriptors) {
    TemporaryFolder folder;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int file = ::open(folder.file("kept").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    const std::string noted = openThroughStandIn("echo $$", "exec sleep 60");
    ASSERT_FALSE(noted.empty()) << "the desktop program did not run";
    const pid_t child = std::stoi(noted);
    std::map<std::string, std::string> held;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/fd"))
        held[entry.path().filename().string()] = std::filesystem::read_symlink(entry.path()).string();
    ::kill(child, SIGKILL);
    ::close(ends[0]);
    ::close(ends[1]);
    ::close(file);
    EXPECT_EQ(held, (std::map<std::string, std::string>{
                        {"0", "/dev/null"}, {"1", "/dev/null"}, {"2", "/dev/null"}}));
}

} // namespace

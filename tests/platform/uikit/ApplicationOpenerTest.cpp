#include "platform/uikit/ApplicationOpener.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The signals a process ignores, from its /proc status line "SigIgn: HEX".
unsigned long long ignoredSignals(const std::string& statusLine) {
    return std::stoull(statusLine.substr(statusLine.find(':') + 1), nullptr, 16);
}

// The device ignores SIGPIPE (a closed output ends it as quit does): the desktop's program it starts keeps
// the default, as any program expects.
TEST(ApplicationOpenerTest, TheDesktopProgramStartsWithSIGPIPEAtItsDefault) {
    TemporaryFolder folder;
    const std::string seen = folder.file("seen");
    const std::string stub = folder.file("xdg-open");
    std::ofstream(stub) << "#!/bin/sh\ngrep '^SigIgn:' /proc/$$/status >" << seen << ".part && mv " << seen
                        << ".part " << seen << "\n";
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (folder.path() + ":" + path).c_str(), 1);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    ApplicationOpener::setMode(ApplicationOpener::Mode::desktop);

    EXPECT_TRUE(ApplicationOpener::open("https://example.org/"));
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(seen) && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    ApplicationOpener::setMode(ApplicationOpener::Mode::print);
    std::signal(SIGPIPE, previous);
    ::setenv("PATH", path.c_str(), 1);
    std::ifstream file(seen);
    std::string line;
    ASSERT_TRUE(std::getline(file, line)) << "the desktop program did not run";
    EXPECT_EQ(ignoredSignals(line) & (1ULL << (SIGPIPE - 1)), 0u) << line;
}

} // namespace

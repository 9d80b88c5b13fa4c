#include "support/ServerProcess.h"

#include "support/TemporaryFolder.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr auto startTimeout = std::chrono::seconds(15);
constexpr auto outputPollInterval = std::chrono::milliseconds(10);

} // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& arguments, std::string outputPath)
    : outputPath_(std::move(outputPath)) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&process_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "ServerProcess: cannot start %s (%d)\n", argv[0], spawned);
        std::abort();
    }
}

ServerProcess::~ServerProcess() {
    stop();
}

std::string ServerProcess::waitForOutput(const TextPattern& pattern) const {
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string output = readTextFile(outputPath_);
        if (const auto match = pattern.search(output)) return match->size() > 1 ? (*match)[1] : (*match)[0];
        int status = 0;
        if (::waitpid(process_, &status, WNOHANG) == process_) break;
        // Waiting for another program to start up; there is no clock of ours to advance.
        std::this_thread::sleep_for(outputPollInterval);
    }
    std::fprintf(stderr, "ServerProcess: the server did not start; its output:\n%s\n",
                 readTextFile(outputPath_).c_str());
    std::abort();
}

void ServerProcess::stop() {
    if (process_ <= 0) return;
    ::kill(process_, SIGTERM);
    int status = 0;
    while (::waitpid(process_, &status, 0) < 0 && errno == EINTR) {
    }
    process_ = -1;
}

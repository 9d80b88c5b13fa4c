#include "platform/foundation/ProgramStart.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

#if !defined(__GLIBC__) || !__GLIBC_PREREQ(2, 34)
#error                                                                                                       \
    "posix_spawn_file_actions_addclosefrom_np (glibc 2.34) closes the device's descriptors in a started program"
#endif

namespace {

// What the program is given of the device: /dev/null as 0-2 and nothing above.
class ProgramFileActions {
  public:
    ProgramFileActions() { posix_spawn_file_actions_init(&actions_); }
    ~ProgramFileActions() { posix_spawn_file_actions_destroy(&actions_); }
    ProgramFileActions(const ProgramFileActions&) = delete;
    ProgramFileActions& operator=(const ProgramFileActions&) = delete;

    // 0 when every action was noted, else the error of the first that was not.
    int prepare() {
        int failed = posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (failed == 0)
            failed = posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (failed == 0) failed = posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO);
        if (failed == 0) failed = posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
        return failed;
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

} // namespace

Result<pid_t> startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    ProgramFileActions actions;
    if (const int failed = actions.prepare(); failed != 0)
        return errorFromErrno("cannot start " + program, failed);
    // The device ignores SIGPIPE (a closed output ends it as quit does) and SIGXFSZ (a file-size limit fails
    // the write), and a thread may block signals: the program starts as any program expects.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &unblocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int failed =
        posix_spawnp(&child, program.c_str(), actions.get(), &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return errorFromErrno("cannot start " + program, failed);
    std::thread([child] {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return child;
}

#include "support/UnprivilegedUser.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* setpriv = "/usr/bin/setpriv";
constexpr const char* nobodyName = "65534";
constexpr uid_t nobody = 65534;

// Whether nobody can pass through every folder above path (it is neither their owner nor in their group).
bool nobodyCanReach(const std::filesystem::path& path) {
    for (auto folder = path; !folder.empty(); folder = folder.parent_path()) {
        struct stat status {};
        if (::stat(folder.c_str(), &status) != 0 || !(status.st_mode & S_IXOTH)) return false;
        if (folder == folder.root_path()) break;
    }
    return true;
}

// A fresh folder that belongs to nobody, under the temporary folder when nobody can reach it, else under
// /tmp; empty when there is none.
std::string makeFolderForNobody(std::string& whyNot) {
    std::error_code ignored;
    std::vector<std::filesystem::path> bases{std::filesystem::temp_directory_path(ignored), "/tmp"};
    for (const auto& base : bases) {
        if (base.empty() || !nobodyCanReach(base)) continue;
        std::string pattern = (base / "quorvane-nobody-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) continue;
        if (::chown(pattern.c_str(), nobody, nobody) == 0) return pattern;
        std::filesystem::remove(pattern, ignored);
    }
    whyNot = "the user nobody can reach no temporary folder to write in (TMPDIR or /tmp)";
    return "";
}

// The environment with TMPDIR replaced, built before the fork (the child only calls exec).
std::vector<std::string> environmentWithTemporaryFolder(const std::string& folder) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "TMPDIR=", 7) != 0) entries.emplace_back(*entry);
    entries.push_back("TMPDIR=" + folder);
    return entries;
}

// Everything the child writes, until it closes its end.
std::string readAll(int descriptor) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            return text;
        }
    }
}

} // namespace

UnprivilegedUser::Run UnprivilegedUser::runCurrentTest(std::string& whyNot) {
    if (::geteuid() != 0) return Run::here;
    if (::access(setpriv, X_OK) != 0) {
        whyNot = "runs as root and setpriv is not installed, so it cannot run as an ordinary user";
        return Run::impossible;
    }
    char program[PATH_MAX] = {};
    if (::readlink("/proc/self/exe", program, sizeof program - 1) < 0) {
        whyNot = "cannot find its own test program to run it again as an ordinary user";
        return Run::impossible;
    }
    // The child's temporary folders go where nobody may write, whatever TMPDIR is here.
    const std::string folder = makeFolderForNobody(whyNot);
    if (folder.empty()) return Run::impossible;
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::vector<std::string> environment = environmentWithTemporaryFolder(folder);
    std::vector<char*> environmentPointers;
    for (const auto& entry : environment)
        environmentPointers.push_back(const_cast<char*>(entry.c_str()));
    environmentPointers.push_back(nullptr);
    const char* arguments[] = {setpriv,          "--reuid", nobodyName, "--regid",      nobodyName,
                               "--clear-groups", "--",      program,    filter.c_str(), nullptr};

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        whyNot = "cannot make a pipe for the output of a child process";
        std::filesystem::remove_all(folder);
        return Run::impossible;
    }
    std::fflush(nullptr); // what is buffered here is not written twice by the child
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::execve(setpriv, const_cast<char* const*>(arguments), environmentPointers.data());
        ::_exit(127);
    }
    ::close(output[1]);
    // The child's output is passed on, so a child that fails or aborts says why here.
    const std::string text = child > 0 ? readAll(output[0]) : "";
    ::close(output[0]);
    int status = 0;
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    std::filesystem::remove_all(folder);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (!waited) {
        whyNot = "cannot start a child process to run as an ordinary user";
        return Run::impossible;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 126 || code == 127) {
        whyNot = "the user nobody cannot run the test program " + std::string(program);
        return Run::impossible;
    }
    EXPECT_EQ(code, 0) << "the test failed as the user nobody (its output is above)";
    return Run::inChild;
}

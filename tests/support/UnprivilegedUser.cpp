#include "support/UnprivilegedUser.h"

#include <climits>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr const char* setpriv = "/usr/bin/setpriv";
constexpr const char* nobody = "65534";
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
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(setpriv, setpriv, "--reuid", nobody, "--regid", nobody, "--clear-groups", "--", program,
                filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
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

#pragma once

#include <gtest/gtest.h>
#include <string>

// For checks that root's rights would hide (a file the user may not read, a folder it may not write).
// Run as root, the current test runs again in a child process as the user "nobody" (through setpriv) and
// the child's result becomes this test's; run as any other user, the test simply goes on here.
class UnprivilegedUser {
  public:
    enum class Run { here, inChild, impossible };
    // whyNot says why, when the answer is impossible.
    static Run runCurrentTest(std::string& whyNot);
};

// First statement of such a test: returns when the child has run it, skips when no child can run it.
#define RUN_AS_UNPRIVILEGED_USER()                                                                           \
    do {                                                                                                     \
        std::string whyNotUnprivileged;                                                                      \
        switch (UnprivilegedUser::runCurrentTest(whyNotUnprivileged)) {                                      \
        case UnprivilegedUser::Run::here:                                                                    \
            break;                                                                                           \
        case UnprivilegedUser::Run::inChild:                                                                 \
            return;                                                                                          \
        case UnprivilegedUser::Run::impossible:                                                              \
            GTEST_SKIP() << whyNotUnprivileged;                                                              \
        }                                                                                                    \
    } while (false)

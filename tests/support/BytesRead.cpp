#include "support/BytesRead.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {
std::uint64_t bytesReadAsCountedIn(const char* countPath) {
    std::ifstream io(countPath);
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    ADD_FAILURE() << "no rchar in " << countPath;
    return 0;
}
} // namespace

std::uint64_t bytesReadByThisThread() {
    return bytesReadAsCountedIn("/proc/thread-self/io");
}

std::uint64_t bytesReadByThisProcess() {
    return bytesReadAsCountedIn("/proc/self/io");
}

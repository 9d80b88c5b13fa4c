#include "support/TemporaryFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "Cannot make a temporary folder %s: %s\n", pattern.c_str(),
                     std::strerror(errno));
        std::abort();
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(stream) << "cannot write " << path;
    stream << text;
}

std::string readTextFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

std::map<std::string, std::string> filesBelow(const std::string& folder) {
    // A server may remove a file of its own while the folder is looked at: a file gone by the time it is
    // read was not there.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::error_code gone;
        if (!entry.is_regular_file(gone)) continue;
        std::ifstream stream(entry.path(), std::ios::binary);
        if (!stream) continue;
        std::ostringstream contents;
        contents << stream.rdbuf();
        files[entry.path().lexically_relative(folder).string()] = contents.str();
    }
    return files;
}

#include "platform/foundation/ServiceAnswer.h"

#include <cstddef>
#include <fstream>
#include <unistd.h>

namespace {
constexpr std::size_t errorBodyLimit = 64 * 1024;
} // namespace

std::string takeErrorBodyOfFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string body(errorBodyLimit, '\0');
    file.read(body.data(), static_cast<std::streamsize>(body.size()));
    body.resize(static_cast<std::size_t>(file.gcount()));
    ::unlink(path.c_str());
    return body;
}

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

Result<void> writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode) {
    std::string temporary = path + ".XXXXXX";
    FileDescriptor file(::mkstemp(temporary.data()));
    if (file.get() < 0) return errorFromErrno("Cannot create " + temporary, errno);
    auto fail = [&](const std::string& action) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        return errorFromErrno(action + " " + temporary, saved);
    };
    if (::fchmod(file.get(), mode) != 0) return fail("Cannot set the mode of");
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t count = ::write(file.get(), contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return fail("Cannot write");
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(file.get()) != 0) return fail("Cannot flush");
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("Cannot rename");
    return {};
}

Result<std::string> readWholeFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return errorFromErrno("Cannot open " + path, errno);
    std::ostringstream contents;
    contents << stream.rdbuf();
    if (stream.bad()) return errorFromErrno("Cannot read " + path, errno);
    return contents.str();
}

Result<std::string> moveAsideUnreadable(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char timestamp[32];
    std::strftime(timestamp, sizeof timestamp, "%Y%m%d-%H%M%S", &local);
    const std::string aside = path + ".unreadable-" + timestamp;
    if (std::rename(path.c_str(), aside.c_str()) != 0) return errorFromErrno("Cannot move aside " + path, errno);
    return aside;
}

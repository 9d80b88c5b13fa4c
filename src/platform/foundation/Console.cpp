#include "platform/foundation/Console.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/HeldDataFolder.h"
#include "platform/foundation/Shared.h"
#include "platform/foundation/SharedOutput.h"
#include "platform/foundation/TerminalText.h"
#include "platform/foundation/URL.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex consoleMutex;
ConsoleSink& currentSink() {
    static Shared<ConsoleSink> sink;
    return *sink;
}

struct ConsoleFile {
    // Once a file is asked for, the lines stay off stderr (unless alsoToStderr), even while the file cannot
    // be written.
    bool asked = false;
    int descriptor = -1;
    std::string path;
    std::size_t size = 0;
    bool alsoToStderr = false;
    ConsoleFileLimits limits;
};
ConsoleFile& consoleFile() {
    static Shared<ConsoleFile> file;
    return *file;
}

void writeAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Called with consoleMutex held.
void appendToFile(const std::string& line) {
    ConsoleFile& file = consoleFile();
    if (file.descriptor < 0) return;
    if (file.size + line.size() > file.limits.fileBytes && file.size > 0) {
        ::close(file.descriptor);
        // A data folder moved away keeps its file; the one at the old path may be another device's.
        if (!HeldDataFolder::checkWriteIn(stringByDeletingLastPathComponent(file.path))) {
            file.descriptor = -1;
            return;
        }
        std::rename(file.path.c_str(), (file.path + ".old").c_str());
        file.descriptor = openPrivateFileForAppending(file.path);
        file.size = 0;
        if (file.descriptor < 0) return;
    }
    writeAll(file.descriptor, line);
    file.size += line.size();
}

std::string bounded(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    const std::size_t whole = text.size();
    text.resize(limit);
    // Not in the middle of a character.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80)) text.pop_back();
    return text + "… (" + std::to_string(whole - text.size()) + " bytes more)";
}
} // namespace

void consoleLog(std::string_view line) {
    // The lock is held while standard error is written: that write gives way once the process is asked to
    // end (SharedOutput), so a stalled terminal holds no thread that logs past the ending.
    // A name or an answer inside the line cannot steer the terminal or start a line of its own.
    std::string text = escapeControlCharacters(line);
    std::lock_guard lock(consoleMutex);
    const ConsoleFile& file = consoleFile();
    if (auto& sink = currentSink()) {
        sink(text);
        return;
    }
    if (!file.asked) {
        text.push_back('\n');
        (void)SharedOutput::write(STDERR_FILENO, text);
        return;
    }
    text = bounded(std::move(text), file.limits.lineBytes);
    text.push_back('\n');
    appendToFile(text);
    if (file.alsoToStderr) (void)SharedOutput::write(STDERR_FILENO, text);
}

ConsoleSink setConsoleSink(ConsoleSink sink) {
    std::lock_guard lock(consoleMutex);
    std::swap(currentSink(), sink);
    return sink;
}

bool writeConsoleToFile(const std::string& path, bool alsoToStderr, ConsoleFileLimits limits) {
    const int descriptor = openPrivateFileForAppending(path);
    struct stat status {};
    const std::size_t size =
        descriptor >= 0 && ::fstat(descriptor, &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
    std::lock_guard lock(consoleMutex);
    ConsoleFile& file = consoleFile();
    if (file.descriptor >= 0) ::close(file.descriptor);
    file = ConsoleFile{true, descriptor, path, size, alsoToStderr, limits};
    return descriptor >= 0;
}

void stopWritingConsoleToFile() {
    std::lock_guard lock(consoleMutex);
    ConsoleFile& file = consoleFile();
    if (file.descriptor >= 0) ::close(file.descriptor);
    file = ConsoleFile{};
}

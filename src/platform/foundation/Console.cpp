#include "platform/foundation/Console.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {
std::mutex consoleMutex;
ConsoleSink currentSink;
} // namespace

void consoleLog(std::string_view line) {
    std::lock_guard lock(consoleMutex);
    if (currentSink) {
        currentSink(line);
        return;
    }
    std::string text(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
}

ConsoleSink setConsoleSink(ConsoleSink sink) {
    std::lock_guard lock(consoleMutex);
    std::swap(currentSink, sink);
    return sink;
}

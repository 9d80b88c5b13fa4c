#include "platform/foundation/Console.h"

#include "platform/foundation/Shared.h"
#include "platform/foundation/TerminalText.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {
std::mutex consoleMutex;
ConsoleSink& currentSink() {
    static Shared<ConsoleSink> sink;
    return *sink;
}
} // namespace

void consoleLog(std::string_view line) {
    // A name or an answer inside the line cannot steer the terminal or start a line of its own.
    std::string text = escapeControlCharacters(line);
    std::lock_guard lock(consoleMutex);
    if (auto& sink = currentSink()) {
        sink(text);
        return;
    }
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
}

ConsoleSink setConsoleSink(ConsoleSink sink) {
    std::lock_guard lock(consoleMutex);
    std::swap(currentSink(), sink);
    return sink;
}

#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Every console line of the application goes through consoleLog, one line per call, with its control
// characters escaped (escapeControlCharacters), so what it quotes cannot break the line. The lines go to
// stderr until writeConsoleToFile names a file, and from then on never to stderr unless asked; tests replace
// the sink to read the lines the application must print.
void consoleLog(std::string_view line);

using ConsoleSink = std::function<void(std::string_view line)>;

// Installs a sink in place of stderr or the file; an empty sink restores them. Returns the previous sink.
ConsoleSink setConsoleSink(ConsoleSink sink);

struct ConsoleFileLimits {
    // Past this size the file becomes PATH.old (replacing the one before) and a new file starts, so the
    // last lines, between one and two times this size, are kept.
    std::size_t fileBytes = 2 * 1024 * 1024;
    // A longer line keeps its start and says how much was left out.
    std::size_t lineBytes = 16 * 1024;
};

// From now on the console lines are appended to the file at path (made readable by its owner alone),
// and also written to stderr when alsoToStderr. False when the file cannot be opened: the lines are then
// dropped (or go to stderr alone when alsoToStderr), never to stderr by default, since what they name
// must not show where the file was meant to keep it (beneath the passcode lock). The same holds when a
// new file cannot be started past the size limit.
bool writeConsoleToFile(const std::string& path, bool alsoToStderr, ConsoleFileLimits limits = {});
// Back to stderr alone (the state before any file was asked for); closes the file.
void stopWritingConsoleToFile();

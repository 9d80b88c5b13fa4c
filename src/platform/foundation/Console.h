#pragma once

#include <functional>
#include <string_view>

// Every console line of the application goes through consoleLog, one line per call, to stderr, with its
// control characters escaped (escapeControlCharacters), so what it quotes cannot break the line.
// Tests replace the sink to read the lines the application must print.
void consoleLog(std::string_view line);

using ConsoleSink = std::function<void(std::string_view line)>;

// Installs a sink in place of stderr; an empty sink restores stderr. Returns the previous sink.
ConsoleSink setConsoleSink(ConsoleSink sink);

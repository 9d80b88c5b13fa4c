#pragma once

#include "platform/foundation/Result.h"

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

// The longest line the device takes, typed or from a script, in bytes: far above any command in use (a
// type of a long text, a 255-byte name), and the most one line holds in memory.
inline constexpr std::size_t longestCommandLine = 64 * 1024;

// The next line of input, without its newline; none at the end of the input; an Error with the reason when
// the input cannot be read (a CommandInput's failure, or what a stream buffer of the library threw: a
// folder opened as a file), after which the input is at its end. A line longer than longestCommandLine is
// given as its beginning, longestCommandLine + 1 bytes (isTooLong), as soon as they are read, and the rest
// of it is passed over as the next line is read: neither a long line nor endless input without a newline
// is ever held whole.
Result<std::optional<std::string>> readCommandLine(std::istream& input);

// True for a line that readCommandLine gave as the beginning of a longer one.
bool isTooLong(const std::string& line);

// The beginning of a too long line as it is quoted: a few words' worth, never a character cut in two.
std::string quotedBeginning(const std::string& line);

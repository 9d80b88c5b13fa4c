#include "device/CommandLineBound.h"

#include "device/CommandInput.h"

#include <exception>
#include <limits>
#include <system_error>

namespace {
// Per stream: the rest of a too long line is still to be passed over.
const int restToSkip = std::ios_base::xalloc();

constexpr std::size_t quotedBytes = 60;
} // namespace

namespace {
std::optional<std::string> readLine(std::istream& input) {
    const std::istream::sentry ready(input, true);
    if (!ready) return std::nullopt;
    long& skipping = input.iword(restToSkip);
    std::streambuf& buffer = *input.rdbuf();
    using Traits = std::istream::traits_type;
    if (skipping != 0) {
        skipping = 0;
        for (auto symbol = buffer.sbumpc(); symbol != '\n'; symbol = buffer.sbumpc()) {
            if (Traits::eq_int_type(symbol, Traits::eof())) {
                input.setstate(std::ios_base::eofbit | std::ios_base::failbit);
                return std::nullopt;
            }
        }
    }
    std::string line;
    for (auto symbol = buffer.sbumpc();; symbol = buffer.sbumpc()) {
        if (Traits::eq_int_type(symbol, Traits::eof())) {
            // A last line without a newline is a line; the end with nothing before it is the end.
            input.setstate(line.empty() ? std::ios_base::eofbit | std::ios_base::failbit
                                        : std::ios_base::eofbit);
            if (line.empty()) return std::nullopt;
            return line;
        }
        if (symbol == '\n') return line;
        line.push_back(Traits::to_char_type(symbol));
        if (line.size() > longestCommandLine) {
            skipping = 1;
            return line;
        }
    }
}
} // namespace

Result<std::optional<std::string>> readCommandLine(std::istream& input) {
    const auto* own = dynamic_cast<const CommandInput*>(&input);
    // What was read before a failure is no line: the failure is told in its place.
    if (own && own->failure()) return *own->failure();
    try {
        auto line = readLine(input);
        if (own && own->failure()) return *own->failure();
        return line;
    } catch (const std::system_error& failure) {
        input.setstate(std::ios_base::eofbit | std::ios_base::failbit);
        return Error{failure.code().message(), failure.code().value()};
    } catch (const std::exception& failure) {
        input.setstate(std::ios_base::eofbit | std::ios_base::failbit);
        return Error{failure.what()};
    }
}

bool isTooLong(const std::string& line) {
    return line.size() > longestCommandLine;
}

std::string quotedBeginning(const std::string& line) {
    if (line.size() <= quotedBytes) return line;
    std::size_t end = quotedBytes;
    // Back to the first byte of a UTF-8 character.
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
        --end;
    return line.substr(0, end) + "...";
}

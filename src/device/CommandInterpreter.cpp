#include "device/CommandInterpreter.h"

#include "platform/foundation/TerminalText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (const char symbol : line) {
        if (symbol == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(symbol))) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(symbol);
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::string withoutNote(const std::string& line) {
    bool quoted = false;
    std::size_t blanks = 0; // the blanks just before, outside quotes
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char symbol = line[at];
        if (symbol == '"') quoted = !quoted;
        if (!quoted && symbol == '#' && blanks >= 2) return line.substr(0, at - blanks);
        blanks = !quoted && (symbol == ' ' || symbol == '\t') ? blanks + 1 : 0;
    }
    return line;
}

std::vector<std::string> splitPathAnswer(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    if (line[first] == '"') return splitCommandLine(line);
    const auto last = line.find_last_not_of(" \t\r");
    return {line.substr(first, last - first + 1)};
}

void CommandInterpreter::registerCommand(const std::string& name, std::string usage, Handler handler) {
    commands_[name] = Command{std::move(usage), std::move(handler)};
}

std::string CommandInterpreter::helpText() const {
    std::string text = "Commands:";
    for (const auto& [name, command] : commands_)
        text += "\n  " + command.usage;
    return text + "\n";
}

void CommandInterpreter::execute(const std::string& line, Finish finish) {
    auto words = splitCommandLine(line);
    if (words.empty() || words.front().starts_with('#')) {
        finish(Outcome::carryOn);
        return;
    }
    auto found = commands_.find(words.front());
    if (found == commands_.end()) {
        output_ << "! unknown command: " << escapeControlCharacters(words.front()) << " (help lists them)\n";
        finish(Outcome::refused);
        return;
    }
    words.erase(words.begin());
    found->second.handler(words, std::move(finish));
}

std::optional<int> parseWholeNumber(const std::string& word) {
    int value = 0;
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data(), end, value);
    if (word.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<double> parseFiniteNumber(const std::string& word) {
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

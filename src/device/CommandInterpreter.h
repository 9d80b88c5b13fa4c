#pragma once

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Turns one typed line into a call. Commands are registered by name; each gets the words after its
// name and says when it is done through the callback it is given (a "wait" finishes later).
class CommandInterpreter {
  public:
    // refused: the command did nothing (a usage, an error); the device carries on and remembers it.
    enum class Outcome { carryOn, refused, quit };
    using Finish = std::function<void(Outcome)>;
    using Handler = std::function<void(const std::vector<std::string>& arguments, Finish finish)>;

    explicit CommandInterpreter(std::ostream& output) : output_(output) {}

    void registerCommand(const std::string& name, std::string usage, Handler handler);
    // Blank lines and lines starting with "#" finish at once. An unknown command is refused in one line.
    void execute(const std::string& line, Finish finish);

    std::ostream& output() { return output_; }
    std::string helpText() const;

  private:
    struct Command {
        std::string usage;
        Handler handler;
    };
    std::ostream& output_;
    std::map<std::string, Command> commands_;
};

// The words of a line: split at blanks; "double quotes" keep blanks inside one word.
std::vector<std::string> splitCommandLine(const std::string& line);
// A typed line without its note: two or more blanks, then "#", to the end of the line, outside double
// quotes ("tap home.editButton   # edit mode" is "tap home.editButton"; type x.name "x  #1" keeps its text).
// Every line read is taken so, whether it is a command or answers a question.
std::string withoutNote(const std::string& line);
// The paths a typed answer names: the whole line as one path, blanks and all; or, when it starts with a
// double quote, each quoted word. An empty line names none.
std::vector<std::string> splitPathAnswer(const std::string& line);

// A whole decimal number that fits an int ("4294967296", "1e3", "7x" and "" are none).
std::optional<int> parseWholeNumber(const std::string& word);
// A finite decimal number ("nan", "inf", "1e999" and "" are none).
std::optional<double> parseFiniteNumber(const std::string& word);

#pragma once

#include <chrono>
#include <list>
#include <optional>
#include <string>

// Work that must be done before the process ends, within the bound its ending keeps (quit and signals end
// within about a second of the request, on silent servers too): a given-up upload removing what it made
// on a server. The process's last step waits for every hold to go, never past the bound; work still
// undone then stays undone.
namespace EndingWork {

// How long after the request to end (TerminationRequest) the ending waits for its work at most.
inline constexpr std::chrono::milliseconds bound{900};

// Held (on any thread) while such work may still come or runs.
class Hold {
  public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

// What the console is to say when the process ends while the note is held: where a step under way may
// have left the user's data, told without waiting on the step (it may wait on a server past the bound).
class Note {
  public:
    explicit Note(std::string text);
    ~Note();
    Note(const Note&) = delete;
    Note& operator=(const Note&) = delete;

  private:
    std::list<std::string>::iterator at_;
};

// Once the process is asked to end, the time left of the bound (zero past it); nothing before.
std::optional<std::chrono::milliseconds> timeLeft();

// The process's last step: returns once no hold is left or the bound has passed, and writes the notes then
// held to the console.
void waitWithinBound();

} // namespace EndingWork

#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

// Reads command lines from a stream on a thread of its own and hands each to the main run loop once the
// command before it has finished, so a script runs in order. Typed input (reading ahead on) is read on
// while a command runs, and each line read meanwhile is held, in order, and handed over by finished()
// itself, so it runs as soon as the command before it has finished, whether or not more input comes. While
// a command does long work (an upload, a wait), a line that interrupts (screen, cancel, quit) with nothing
// held before it is handed over at once, whether it was read during the work or while the command ran
// before it turned into long work; behind a held line an interrupting one waits its turn too, so lines
// pasted at once (a session ending in quit) run in order. A quit read with nothing held before it asks the
// process to end (TerminationRequest) at once, so a command waiting on a server gives up and the quit
// comes next. Blank lines held count as nothing held: they do nothing, and a person presses Enter at a
// device that seems stuck before typing quit. The end of the input (once the held lines have run), or a quit,
// stops the main run loop; the end with nothing held before it asks the process to end at once, as a quit
// does, so an output that takes nothing more gives way (SharedOutput). An input that cannot be read ends as
// its end does, and inputFailure() says why. Each line is taken without its note (withoutNote), whether it is
// a command or answers a question; a line too long for the device is handed over as its beginning
// (readCommandLine), to be refused, and never interrupts. The reader shares in its input: a reader left
// blocked reading when the run ends (joinWithin) still reads it whenever a line or the end comes, until the
// process is gone.
class CommandReader {
  public:
    // Both run on the main thread; number counts the lines from 1.
    using Handler = std::function<void(const std::string& line, int number)>;

    CommandReader(std::shared_ptr<std::istream> input, Handler execute, Handler interject);
    ~CommandReader();
    CommandReader(const CommandReader&) = delete;
    CommandReader& operator=(const CommandReader&) = delete;

    // Typed input reads ahead while a command runs; a script's lines are read in their turn.
    void setReadsAhead(bool readsAhead) { readsAhead_ = readsAhead; }
    // Starts reading; the first line runs once finished() is first called (after the first screen).
    void start();
    // From any thread: the command is done; quit ends the reading.
    void finished(bool quit);
    // From any thread: the current command has begun, or ended, long work.
    void setLongWork(bool longWork);
    // Waits for the reading thread to end (after the main run loop has stopped).
    void join();
    // After a quit: waits up to seconds for the reading thread to end and joins it; false when it is still
    // blocked reading (a terminal nobody types at), and then it is let go (detached), so it needs no join
    // should its input end before the process does: whatever it reads later is dropped. Keep the reader
    // alive (never destroy it) when this returns false.
    bool joinWithin(double seconds);

    // From any thread: why the input could not be read (readCommandLine); none while it could.
    std::optional<std::string> inputFailure();

    // The lines that may interrupt long work.
    static bool interrupts(const std::string& line);

  private:
    void read();
    // With the mutex held: hands the next held line over, or stops the loop after a quit or at the end of
    // the input, or notes that the next line read may run at once.
    void next(std::unique_lock<std::mutex>& lock);
    void hand(const Handler& handler, const std::string& line, int number);
    void stopLoop(std::unique_lock<std::mutex>& lock);
    // With the mutex held: whether a line behind the first count held ones comes next (they are blank).
    bool comesNext(std::size_t count) const;
    // With the mutex held: hands an interrupting line over at once; true for a quit, which also stops the
    // loop (and may leave the mutex unlocked).
    bool interject(std::unique_lock<std::mutex>& lock, const std::string& line, int number);

    const std::shared_ptr<std::istream> input_;
    Handler execute_;
    Handler interject_;
    bool readsAhead_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    bool quit_ = false;
    bool longWork_ = false;
    bool inputEnded_ = false;
    bool loopStopped_ = false;
    bool ended_ = false; // the reading thread is done
    std::optional<std::string> inputFailure_;
    std::deque<std::pair<std::string, int>> held_;
    // How many of the held lines, from the front, were read or looked at during long work; the others were
    // read while a command ran that had not (yet) turned into long work.
    std::size_t examined_ = 0;
    std::thread thread_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

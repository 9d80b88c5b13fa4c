#pragma once

#include <condition_variable>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Reads command lines from a stream on a thread of its own and hands each to the main run loop once the
// command before it has finished, so a script runs in order. While a command does long work (an upload,
// a wait) and reading ahead is on, it reads on: a line that interrupts (screen, cancel, quit) is handed
// over at once, the others are held, in order, until the command has finished; behind a held line an
// interrupting one waits its turn too, so lines pasted at once (a session ending in quit) run in order. The
// end of the input (once the held lines have run), or a quit, stops the main run loop. Each line is taken
// without its note (withoutNote), whether it is a command or answers a question.
class CommandReader {
  public:
    // Both run on the main thread; number counts the lines from 1.
    using Handler = std::function<void(const std::string& line, int number)>;

    CommandReader(std::istream& input, Handler execute, Handler interject);
    ~CommandReader();
    CommandReader(const CommandReader&) = delete;
    CommandReader& operator=(const CommandReader&) = delete;

    // Typed input reads ahead during long work; a script's lines wait their turn.
    void setReadsAhead(bool readsAhead) { readsAhead_ = readsAhead; }
    // Starts reading; the first line is read once finished() is first called (after the first screen).
    void start();
    // From any thread: the command is done; quit ends the reading.
    void finished(bool quit);
    // From any thread: the current command has begun, or ended, long work.
    void setLongWork(bool longWork);
    // Waits for the reading thread to end (after the main run loop has stopped).
    void join();
    // After a quit: waits up to seconds for the reading thread to end and joins it; false when it is still
    // blocked reading (a terminal nobody types at), and then it is left to the process's exit: whatever it
    // reads later is dropped. Keep the reader alive (never destroy it) when this returns false.
    bool joinWithin(double seconds);

    // The lines that may interrupt long work.
    static bool interrupts(const std::string& line);

  private:
    void read();

    std::istream& input_;
    Handler execute_;
    Handler interject_;
    bool readsAhead_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    bool quit_ = false;
    bool longWork_ = false;
    bool ended_ = false;
    std::thread thread_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

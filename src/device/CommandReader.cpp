#include "device/CommandReader.h"

#include "device/CommandInterpreter.h"
#include "platform/foundation/RunLoop.h"

#include <chrono>
#include <deque>
#include <utility>

CommandReader::CommandReader(std::istream& input, Handler execute, Handler interject)
    : input_(input), execute_(std::move(execute)), interject_(std::move(interject)) {}

CommandReader::~CommandReader() {
    join();
}

bool CommandReader::interrupts(const std::string& line) {
    const auto words = splitCommandLine(line);
    return words.size() == 1 && (words[0] == "screen" || words[0] == "cancel" || words[0] == "quit");
}

void CommandReader::start() {
    thread_ = std::thread([this] { read(); });
}

void CommandReader::join() {
    if (thread_.joinable()) thread_.join();
}

bool CommandReader::joinWithin(double seconds) {
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return ended_; }))
            return false;
    }
    join();
    return true;
}

void CommandReader::finished(bool quit) {
    std::lock_guard lock(mutex_);
    finished_ = true;
    quit_ = quit_ || quit;
    longWork_ = false;
    changed_.notify_all();
}

void CommandReader::setLongWork(bool longWork) {
    std::lock_guard lock(mutex_);
    longWork_ = longWork;
    changed_.notify_all();
}

void CommandReader::read() {
    std::deque<std::pair<std::string, int>> held; // read during long work, to run after it
    bool ended = false;
    int number = 0;
    // A line handed over as the loop stops (a quit read during long work) must not run after the reader.
    const auto hand = [alive = std::weak_ptr<int>(alive_)](const Handler& handler, const std::string& text,
                                                           int at) {
        RunLoop::main().post([alive, &handler, text, at] {
            if (alive.lock()) handler(text, at);
        });
    };
    while (true) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return quit_ || finished_ || (readsAhead_ && longWork_ && !ended); });
        if (quit_) break;
        if (finished_ && !held.empty()) {
            finished_ = false;
            const auto [line, at] = held.front();
            held.pop_front();
            lock.unlock();
            hand(execute_, line, at);
            continue;
        }
        if (ended) {
            if (finished_) break;
            continue;
        }
        lock.unlock();
        std::string typed;
        if (!std::getline(input_, typed)) {
            ended = true; // the command running now still finishes before the loop stops
            continue;
        }
        ++number;
        const std::string line = withoutNote(typed);
        lock.lock();
        if (quit_) break; // a line read after a quit is not run
        if (finished_ && held.empty()) {
            finished_ = false;
            lock.unlock();
            hand(execute_, line, number);
        } else if (!finished_ && held.empty() && interrupts(line)) {
            if (splitCommandLine(line).front() == "quit") quit_ = true;
            lock.unlock();
            hand(interject_, line, number);
        } else {
            held.emplace_back(line, number);
        }
    }
    // After the lines handed over before it (a screen typed ahead of a quit).
    RunLoop::main().post([] { RunLoop::main().stop(); });
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

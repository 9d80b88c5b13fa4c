#include "device/CommandReader.h"

#include "device/CommandInterpreter.h"
#include "device/CommandLineBound.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TerminationRequest.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {
// A line of blanks (Enter pressed while the device seemed stuck) does nothing: it holds up no line that
// interrupts.
bool isBlank(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

bool isQuit(const std::string& line) {
    return CommandReader::interrupts(line) && splitCommandLine(line).front() == "quit";
}
} // namespace

CommandReader::CommandReader(std::shared_ptr<std::istream> input, Handler execute, Handler interject)
    : input_(std::move(input)), execute_(std::move(execute)), interject_(std::move(interject)) {}

CommandReader::~CommandReader() {
    join();
}

bool CommandReader::interrupts(const std::string& line) {
    if (isTooLong(line)) return false; // refused whatever it begins with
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
        if (!changed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return ended_; })) {
            // A thread that ends unjoined before the process does is a leaked thread (a line typed while
            // the device ends, the input's end).
            if (thread_.joinable()) thread_.detach();
            return false;
        }
    }
    join();
    return true;
}

std::optional<std::string> CommandReader::inputFailure() {
    std::lock_guard lock(mutex_);
    return inputFailure_;
}

void CommandReader::finished(bool quit) {
    std::unique_lock lock(mutex_);
    quit_ = quit_ || quit;
    longWork_ = false;
    next(lock);
}

void CommandReader::setLongWork(bool longWork) {
    std::unique_lock lock(mutex_);
    longWork_ = longWork;
    changed_.notify_all();
    if (!longWork) return;
    // The lines read while the command ran, before it turned into long work, are looked at as if read now.
    while (examined_ < held_.size()) {
        const auto at = held_.begin() + static_cast<std::ptrdiff_t>(examined_);
        if (interrupts(at->first) && comesNext(examined_)) {
            const auto [line, number] = *at;
            held_.erase(at);
            if (interject(lock, line, number)) return;
        } else {
            ++examined_;
        }
    }
}

bool CommandReader::comesNext(std::size_t count) const {
    return std::all_of(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count),
                       [](const auto& held) { return isBlank(held.first); });
}

bool CommandReader::interject(std::unique_lock<std::mutex>& lock, const std::string& line, int number) {
    const bool quit = isQuit(line);
    if (quit) {
        TerminationRequest::request();
        quit_ = true;
    }
    hand(interject_, line, number);
    if (quit) stopLoop(lock);
    return quit;
}

void CommandReader::next(std::unique_lock<std::mutex>& lock) {
    changed_.notify_all();
    if (quit_ || (inputEnded_ && held_.empty())) {
        stopLoop(lock);
    } else if (!held_.empty()) {
        finished_ = false;
        const auto [line, number] = held_.front();
        held_.pop_front();
        if (examined_ > 0) --examined_;
        lock.unlock();
        hand(execute_, line, number);
    } else {
        finished_ = true;
    }
}

void CommandReader::hand(const Handler& handler, const std::string& line, int number) {
    // A line handed over as the loop stops (a quit read during long work) must not run after the reader.
    RunLoop::main().post([alive = std::weak_ptr<int>(alive_), &handler, line, number] {
        if (alive.lock()) handler(line, number);
    });
}

void CommandReader::stopLoop(std::unique_lock<std::mutex>& lock) {
    if (std::exchange(loopStopped_, true)) return;
    lock.unlock();
    // After the lines handed over before it (a screen typed ahead of a quit).
    RunLoop::main().post([] { RunLoop::main().stop(); });
}

void CommandReader::read() {
    int number = 0;
    while (true) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return quit_ || inputEnded_ || finished_ || readsAhead_; });
        if (quit_ || inputEnded_) break; // the last command and the held lines end the loop (next)
        lock.unlock();
        const auto read = readCommandLine(*input_);
        lock.lock();
        if (quit_) break; // a line read after a quit is not run
        if (!read || !*read) {
            // The command running now, and those held, still run before the loop stops. With nothing held,
            // the end is a quit typed now: an output that takes nothing more no longer holds the device.
            if (!read) inputFailure_ = read.error().localizedDescription;
            inputEnded_ = true;
            if (comesNext(held_.size())) TerminationRequest::request();
            if (finished_) next(lock);
            continue;
        }
        const std::string& typed = **read;
        // A too long line is refused whole, its note too.
        const std::string line = isTooLong(typed) ? typed : withoutNote(typed);
        ++number;
        if (finished_) {
            finished_ = false;
            // The main thread may be held by its output outside any command (a screen that changed while
            // the device waited): the quit's request lets that write give way.
            if (isQuit(line)) TerminationRequest::request();
            lock.unlock();
            hand(execute_, line, number);
        } else if (!longWork_) {
            // Looked at if the command turns into long work (setLongWork), else run in its turn. Whatever
            // the command waits on (a server that never answers) gives up on a quit with nothing before it.
            if (isQuit(line) && comesNext(held_.size())) TerminationRequest::request();
            held_.emplace_back(line, number);
        } else if (interrupts(line) && comesNext(held_.size())) {
            interject(lock, line, number);
        } else {
            held_.emplace_back(line, number);
            ++examined_;
        }
    }
    std::unique_lock lock(mutex_);
    if (quit_) stopLoop(lock);
    if (!lock.owns_lock()) lock.lock();
    ended_ = true;
    changed_.notify_all();
}

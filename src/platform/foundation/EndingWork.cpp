#include "platform/foundation/EndingWork.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/TerminationRequest.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

struct Holds {
    std::mutex mutex;
    std::condition_variable released;
    int count = 0;
    std::list<std::string> notes;
};

Holds& holds() {
    static auto* shared = new Holds; // outlives every thread that may still hold
    return *shared;
}

} // namespace

namespace EndingWork {

Hold::Hold() {
    std::lock_guard lock(holds().mutex);
    ++holds().count;
}

Hold::~Hold() {
    {
        std::lock_guard lock(holds().mutex);
        --holds().count;
    }
    holds().released.notify_all();
}

Note::Note(std::string text) {
    std::lock_guard lock(holds().mutex);
    at_ = holds().notes.insert(holds().notes.end(), std::move(text));
}

Note::~Note() {
    std::lock_guard lock(holds().mutex);
    holds().notes.erase(at_);
}

std::optional<std::chrono::milliseconds> timeLeft() {
    const auto asked = TerminationRequest::requestedAt();
    if (!asked) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*asked + bound -
                                                                            std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

void waitWithinBound() {
    TerminationRequest::request();
    const auto deadline = *TerminationRequest::requestedAt() + bound;
    std::unique_lock lock(holds().mutex);
    holds().released.wait_until(lock, deadline, [] { return holds().count == 0; });
    const std::list<std::string> notes = holds().notes;
    lock.unlock();
    for (const auto& note : notes)
        consoleLog(note);
}

} // namespace EndingWork

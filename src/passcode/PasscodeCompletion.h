#pragma once

#include <functional>
#include <memory>
#include <utility>

// The completion of a passcode flow: true for success. A screen that starts a flow gives itself as the
// receiver, and the completion holds it weakly: once the screen is gone, calling the completion does
// nothing. The coordinator calls it at most once, on the main thread.
class PasscodeCompletion {
  public:
    // None: nothing is called.
    PasscodeCompletion() = default;
    template <class Receiver>
    PasscodeCompletion(const std::shared_ptr<Receiver>& receiver,
                       std::function<void(Receiver&, bool)> block) {
        std::weak_ptr<Receiver> weak = receiver;
        block_ = [weak, block = std::move(block)](bool success) {
            if (auto strong = weak.lock()) block(*strong, success);
        };
    }
    // A completion of the coordinator's own, which reaches no screen.
    explicit PasscodeCompletion(std::function<void(bool)> block) : block_(std::move(block)) {}

    explicit operator bool() const { return static_cast<bool>(block_); }
    void operator()(bool success) const {
        if (block_) block_(success);
    }

  private:
    std::function<void(bool)> block_;
};

#include "platform/audio/NullAudioOutput.h"

#include "platform/foundation/NSTimer.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <utility>

namespace {
// Frames pulled at a time, so a long gap between ticks never needs a long buffer.
constexpr std::size_t pulledBlockFrames = 4096;
} // namespace

NullAudioOutput::NullAudioOutput(PCMFormat format)
    : format_(format), block_(pulledBlockFrames * static_cast<std::size_t>(std::max(format.channels, 1))) {}

NullAudioOutput::~NullAudioOutput() {
    stop();
}

void NullAudioOutput::start(RenderCallback render, EndCallback ended) {
    ASSERT_MAIN_THREAD();
    stop();
    render_ = std::move(render);
    ended_ = std::move(ended);
    startTime_ = RunLoop::main().now();
    pulledSinceStart_ = 0;
    // The timer goes with the output: stop() and the destructor invalidate it before this is gone.
    timer_ =
        NSTimer::scheduledTimerWithTimeInterval(pullInterval, true, [this](NSTimer&) { pullDueFrames(); });
}

void NullAudioOutput::stop() {
    ASSERT_MAIN_THREAD();
    if (timer_) timer_->invalidate();
    timer_.reset();
    render_ = nullptr;
    ended_ = nullptr;
}

void NullAudioOutput::pullDueFrames() {
    const double elapsed = std::max(0.0, RunLoop::main().now() - startTime_);
    const auto due = static_cast<std::uint64_t>(elapsed * format_.sampleRate);
    while (render_ && pulledSinceStart_ < due) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(pulledBlockFrames, due - pulledSinceStart_));
        const std::size_t got = render_(block_.data(), wanted);
        pulledSinceStart_ += got;
        framesPlayed_ += got;
        if (got < wanted) {
            auto ended = std::move(ended_);
            stop();
            if (ended) ended(std::nullopt);
            return;
        }
    }
}

#include "platform/audio/AudioQueueInput.h"

#include "platform/audio/AudioSession.h"
#include "platform/foundation/Console.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Frames read from the source at a time: 10 ms at 16 kHz, so a pause lands close to when it was asked.
constexpr std::size_t framesPerRead = 160;
constexpr std::uint32_t bytesPerFrame = 2;
} // namespace

Result<std::unique_ptr<AudioQueueInput>> AudioQueueInput::newInput(const AudioStreamBasicDescription& format,
                                                                   AudioQueueInputCallback callback) {
    const bool signedPacked16BitMono = format.formatID == kAudioFormatLinearPCM &&
                                       format.bitsPerChannel == 16 && format.channelsPerFrame == 1 &&
                                       (format.formatFlags & audioFormatFlagIsSignedInteger) &&
                                       (format.formatFlags & audioFormatFlagIsPacked);
    if (!signedPacked16BitMono || format.sampleRate <= 0)
        return Error{"The audio queue records one channel of signed 16-bit linear PCM only"};
    auto source = AudioSession::sharedInstance().openInputSource(static_cast<int>(format.sampleRate));
    if (!source) return source.error();
    return std::unique_ptr<AudioQueueInput>(new AudioQueueInput(std::move(*source), std::move(callback)));
}

AudioQueueInput::AudioQueueInput(std::unique_ptr<AudioCaptureSource> source, AudioQueueInputCallback callback)
    : source_(std::move(source)), callback_(std::move(callback)) {}

AudioQueueInput::~AudioQueueInput() {
    stop();
}

void AudioQueueInput::setLevelMetering(LevelMetering metering) {
    std::lock_guard lock(mutex_);
    metering_ = metering;
}

AudioQueueBuffer* AudioQueueInput::allocateBuffer(std::uint32_t byteSize) {
    auto buffer = std::make_unique<AudioQueueBuffer>();
    buffer->audioData.resize(byteSize);
    buffer->audioDataBytesCapacity = byteSize;
    std::lock_guard lock(mutex_);
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

void AudioQueueInput::enqueueBuffer(AudioQueueBuffer* buffer) {
    {
        std::lock_guard lock(mutex_);
        buffer->audioDataByteSize = 0;
        enqueued_.push_back(buffer);
    }
    changed_.notify_all();
}

Result<void> AudioQueueInput::start() {
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::stopped) return Error{"A stopped audio queue does not start again"};
        if (state_ == State::running) return {};
        // The capture thread waits while paused: the source is told before it reads again.
        if (state_ == State::paused) source_->readingResumes();
        const bool firstStart = state_ == State::created;
        state_ = State::running;
        if (firstStart) captureThread_ = std::thread([this] { captureLoop(); });
    }
    changed_.notify_all();
    return {};
}

void AudioQueueInput::pause() {
    std::unique_lock lock(mutex_);
    if (state_ != State::running) return;
    state_ = State::pausing;
    changed_.notify_all();
    source_->stopWaiting();
    changed_.wait(lock, [this] { return state_ != State::pausing; });
}

void AudioQueueInput::stop() {
    {
        std::lock_guard lock(mutex_);
        state_ = State::stopped;
    }
    changed_.notify_all();
    source_->stopWaiting();
    if (captureThread_.joinable()) captureThread_.join();
}

Result<AudioQueueLevelMeterState> AudioQueueInput::currentLevelMeter() const {
    std::lock_guard lock(mutex_);
    if (metering_ == LevelMetering::off) return Error{"Level metering is off"};
    return level_;
}

void AudioQueueInput::captureLoop() {
    AudioQueueBuffer* filling = nullptr;
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] {
            return state_ == State::stopped || state_ == State::pausing ||
                   (state_ == State::running && !sourceEnded_ && (filling || !enqueued_.empty()));
        });
        if (state_ == State::stopped) return;
        if (state_ == State::pausing) {
            if (filling && filling->audioDataByteSize > 0) {
                lock.unlock();
                deliver(std::exchange(filling, nullptr));
                lock.lock();
            }
            if (state_ == State::pausing) state_ = State::paused;
            changed_.notify_all();
            continue;
        }
        if (!filling) {
            filling = enqueued_.front();
            enqueued_.pop_front();
        }
        lock.unlock();
        const std::size_t room =
            (filling->audioDataBytesCapacity - filling->audioDataByteSize) / bytesPerFrame;
        auto* frames =
            reinterpret_cast<std::int16_t*>(filling->audioData.data() + filling->audioDataByteSize);
        auto read = source_->read(frames, std::min(room, framesPerRead));
        if (!read) consoleLog(read.error().localizedDescription);
        const std::size_t got = read ? *read : 0;
        filling->audioDataByteSize += static_cast<std::uint32_t>(got * bytesPerFrame);
        const bool full = filling->audioDataBytesCapacity - filling->audioDataByteSize < bytesPerFrame;
        if (got == 0 || full) {
            if (filling->audioDataByteSize > 0) deliver(filling);
            filling = nullptr;
        }
        if (got == 0 && endHandler_)
            endHandler_(read ? std::string("The input has ended") : read.error().localizedDescription);
        lock.lock();
        if (got == 0) {
            sourceEnded_ = true;
            // Nothing comes in any more: the meter shows silence rather than the last buffer for good.
            level_ = {};
        }
    }
}

void AudioQueueInput::deliver(AudioQueueBuffer* buffer) {
    const auto* samples = reinterpret_cast<const std::int16_t*>(buffer->audioData.data());
    const std::uint32_t frames = buffer->audioDataByteSize / bytesPerFrame;
    double sum = 0;
    int peak = 0;
    for (std::uint32_t index = 0; index < frames; ++index) {
        const int magnitude = std::abs(static_cast<int>(samples[index]));
        sum += magnitude;
        peak = std::max(peak, magnitude);
    }
    {
        std::lock_guard lock(mutex_);
        if (metering_ == LevelMetering::on && frames > 0)
            level_ = {static_cast<float>(sum / frames / 32768.0), static_cast<float>(peak / 32768.0)};
    }
    callback_(*this, buffer, frames);
}

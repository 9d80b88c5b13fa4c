#include "platform/audio/AVAudioRecorder.h"

#include "platform/audio/AudioSession.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

namespace {
constexpr std::uint32_t bufferByteSize = 3200;
constexpr int bufferCount = 3;

float decibels(float linear) {
    return linear > 0 ? std::max(AVAudioRecorder::silentPower, 20 * std::log10(linear))
                      : AVAudioRecorder::silentPower;
}
} // namespace

std::shared_ptr<AVAudioRecorder> AVAudioRecorder::initWithURL(const URL& url, int sampleRate) {
    return std::shared_ptr<AVAudioRecorder>(new AVAudioRecorder(url, sampleRate));
}

// The capture thread writes through the writer, so the input goes first.
AVAudioRecorder::~AVAudioRecorder() {
    input_.reset();
}

double AVAudioRecorder::currentTime() const {
    return static_cast<double>(framesRecorded_.load()) / sampleRate_;
}

bool AVAudioRecorder::prepareToRecord() {
    ASSERT_MAIN_THREAD();
    if (input_) return true;
    auto& session = AudioSession::sharedInstance();
    session.setActive(true);
    session.setCategory(AudioSessionCategory::recordAudio);
    AudioStreamBasicDescription format;
    format.sampleRate = sampleRate_;
    format.formatID = kAudioFormatLinearPCM;
    format.formatFlags = audioFormatFlagIsSignedInteger | audioFormatFlagIsPacked;
    format.bitsPerChannel = 16;
    format.channelsPerFrame = 1;
    format.framesPerPacket = 1;
    format.bytesPerFrame = format.bytesPerPacket = 2;
    auto input = AudioQueueInput::newInput(
        format, [this](AudioQueueInput& queue, AudioQueueBuffer* buffer, std::uint32_t frames) {
            handleBuffer(queue, buffer, frames);
        });
    if (!input) {
        consoleLog(input.error().localizedDescription);
        return false;
    }
    auto writer = AudioFileWriter::create(url_.path(), sampleRate_);
    if (!writer) {
        consoleLog(writer.error().localizedDescription);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        writer_ = std::move(*writer);
        failure_.reset();
    }
    framesRecorded_ = 0;
    input_ = std::move(*input);
    input_->setLevelMetering(LevelMetering::on);
    for (int index = 0; index < bufferCount; ++index)
        input_->enqueueBuffer(input_->allocateBuffer(bufferByteSize));
    return true;
}

bool AVAudioRecorder::record() {
    ASSERT_MAIN_THREAD();
    if (recording_) return true;
    if (!prepareToRecord()) return false;
    // Only a stopped input refuses to start, and stop() lets go of the input.
    (void)input_->start();
    recording_ = true;
    return true;
}

void AVAudioRecorder::pause() {
    ASSERT_MAIN_THREAD();
    if (!recording_) return;
    input_->pause();
    recording_ = false;
}

void AVAudioRecorder::stop() {
    ASSERT_MAIN_THREAD();
    if (!input_) return;
    // The pause hands over the buffer filled so far; then the input goes and nothing more is written.
    input_->pause();
    input_.reset();
    recording_ = false;
    std::unique_ptr<AudioFileWriter> writer;
    {
        std::lock_guard lock(mutex_);
        writer = std::move(writer_);
    }
    if (auto finished = writer->finish(); !finished) noteFailure(finished.error());
    bool successfully = false;
    {
        std::lock_guard lock(mutex_);
        successfully = !failure_.has_value();
    }
    framesRecorded_ = 0;
    meters_ = {};
    std::weak_ptr<AVAudioRecorder> weakSelf = weak_from_this();
    DispatchQueue::main().async([weakSelf, successfully] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto listener = self->delegate.lock())
            listener->audioRecorderDidFinishRecording(*self, successfully);
    });
}

bool AVAudioRecorder::deleteRecording() {
    ASSERT_MAIN_THREAD();
    if (input_) return false;
    return std::remove(url_.path().c_str()) == 0;
}

void AVAudioRecorder::updateMeters() {
    if (!meteringEnabled || !input_) return;
    auto level = input_->currentLevelMeter();
    meters_ = level ? *level : AudioQueueLevelMeterState{};
}

float AVAudioRecorder::averagePowerForChannel(int channel) const {
    return meteringEnabled && channel == 0 ? decibels(meters_.averagePower) : silentPower;
}

float AVAudioRecorder::peakPowerForChannel(int channel) const {
    return meteringEnabled && channel == 0 ? decibels(meters_.peakPower) : silentPower;
}

void AVAudioRecorder::handleBuffer(AudioQueueInput& queue, AudioQueueBuffer* buffer, std::uint32_t frames) {
    std::optional<Error> failed;
    {
        std::lock_guard lock(mutex_);
        if (writer_ && !failure_) {
            const auto* samples = reinterpret_cast<const std::int16_t*>(buffer->audioData.data());
            if (auto written = writer_->write(std::span(samples, frames)); written) {
                framesRecorded_ += frames;
            } else {
                failed = written.error();
            }
        }
    }
    if (failed) noteFailure(*failed);
    queue.enqueueBuffer(buffer);
}

void AVAudioRecorder::noteFailure(const Error& error) {
    {
        std::lock_guard lock(mutex_);
        if (failure_) return;
        failure_ = error;
    }
    consoleLog(error.localizedDescription);
    std::weak_ptr<AVAudioRecorder> weakSelf = weak_from_this();
    DispatchQueue::main().async([weakSelf, error] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto listener = self->delegate.lock()) listener->audioRecorderEncodeErrorDidOccur(*self, error);
    });
}

#include "recording/VQRecorder.h"

#include "platform/audio/AudioSession.h"

VQRecorder::VQRecorder() : recordQueue_(std::make_shared<ChunkArray>()) {}

// The capture thread appends to the chunk array, so the queue goes before the array does.
VQRecorder::~VQRecorder() {
    audioQueue_.reset();
}

Result<void> VQRecorder::startRecording() {
    if (isRecording_) return {};
    auto& session = AudioSession::sharedInstance();
    session.setActive(true);
    session.setCategory(AudioSessionCategory::recordAudio);
    setupAudioFormat(kAudioFormatLinearPCM, sampleRate);
    return startNewQueue(LevelMetering::on);
}

void VQRecorder::setupAudioFormat(std::uint32_t formatID, int sampleRate) {
    recordFormat_ = AudioStreamBasicDescription{};
    recordFormat_.sampleRate = sampleRate;
    // Always one channel: the source mixes a stereo input down, so the encoder never takes interleaved
    // frames for one channel at half speed.
    recordFormat_.channelsPerFrame = 1;
    recordFormat_.formatID = formatID;
    if (formatID == kAudioFormatLinearPCM) {
        recordFormat_.formatFlags = audioFormatFlagIsSignedInteger | audioFormatFlagIsPacked;
        recordFormat_.bitsPerChannel = 16;
        recordFormat_.framesPerPacket = 1;
        recordFormat_.bytesPerFrame = recordFormat_.bytesPerPacket = 2 * recordFormat_.channelsPerFrame;
    }
}

void VQRecorder::pauseRecording() {
    if (!isRecording_) return;
    // The queue first hands over its partly filled buffer through the callback, which keeps it only
    // while the recorder still counts as recording.
    if (audioQueue_) audioQueue_->pause();
    isRecording_ = false;
}

Result<void> VQRecorder::resumeRecording() {
    if (isRecording_) return {};
    return startNewQueue(LevelMetering::off);
}

void VQRecorder::stopRecording() {
    if (!audioQueue_) return;
    if (isRecording_) {
        isRecording_ = false;
        audioQueue_->stop();
    }
    audioQueue_.reset();
    audioBuffers_ = {};
    recordQueue_->removeAllObjects();
}

float VQRecorder::getAveragePower() const {
    if (!isRecording_ || !audioQueue_) return silentPower;
    auto level = audioQueue_->currentLevelMeter();
    return level ? level->averagePower : silentPower;
}

Result<void> VQRecorder::startNewQueue(LevelMetering metering) {
    // The paused queue goes first: it may hold the very device the new one opens.
    audioQueue_.reset();
    audioBuffers_ = {};
    auto queue = AudioQueueInput::newInput(
        recordFormat_, [this](AudioQueueInput& queue, AudioQueueBuffer* buffer, std::uint32_t packetCount) {
            handleInputBuffer(queue, buffer, packetCount);
        });
    if (!queue) return queue.error();
    audioQueue_ = std::move(*queue);
    audioQueue_->setLevelMetering(metering);
    audioQueue_->setEndHandler([this](const std::string& reason) {
        if (isRecording_ && onInputEnded) onInputEnded(reason);
    });
    for (auto& buffer : audioBuffers_) {
        buffer = audioQueue_->allocateBuffer(bufferByteSize);
        audioQueue_->enqueueBuffer(buffer);
    }
    // Set before the queue starts: a buffer filled before the flag would be dropped as if it came after
    // a pause, and would leave the rotation for good.
    isRecording_ = true;
    // Only a stopped queue refuses to start, and this one was made just now.
    (void)audioQueue_->start();
    return {};
}

void VQRecorder::handleInputBuffer(AudioQueueInput& queue, AudioQueueBuffer* buffer,
                                   std::uint32_t packetCount) {
    if (packetCount == 0 || !isRecording_) return;
    recordQueue_->addObject(
        Data(buffer->audioData.begin(), buffer->audioData.begin() + buffer->audioDataByteSize));
    queue.enqueueBuffer(buffer);
}

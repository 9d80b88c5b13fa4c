#pragma once

#include "platform/audio/AudioQueueInput.h"
#include "platform/audio/AudioStreamBasicDescription.h"
#include "recording/ChunkArray.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Captures the audio session's input as 16 kHz signed 16-bit one-channel PCM and appends every filled
// 3,200-byte buffer (0.1 s) as a chunk to the chunk array, which the encode operation drains.
//
// States: idle (no queue) → recording (startRecording or resumeRecording, each on a new queue; a held
// paused queue is disposed first) → paused (pauseRecording; the queue stays held) → idle (stopRecording:
// the queue is disposed and the chunk array emptied). A call that does not fit the state changes
// nothing. A queue that cannot be made (the input cannot be opened) fails the start with the reason and
// leaves the recorder idle. When the input ends or fails while recording, onInputEnded is called on the
// capture thread with the reason; no chunk arrives after it.
//
// Every method runs on the main thread; the input callback runs on the queue's capture thread.
class VQRecorder {
  public:
    static constexpr int sampleRate = 16000;
    static constexpr std::uint32_t bufferByteSize = 3200;
    static constexpr float silentPower = -160.0f;

    VQRecorder();
    ~VQRecorder();
    VQRecorder(const VQRecorder&) = delete;
    VQRecorder& operator=(const VQRecorder&) = delete;

    Result<void> startRecording();
    void setupAudioFormat(std::uint32_t formatID, int sampleRate);
    // Hands the chunk captured so far over before it returns, so nothing captured before the pause is lost.
    void pauseRecording();
    Result<void> resumeRecording();
    void stopRecording();
    // Linear 0 to 1 while recording; -160 when not recording or unreadable.
    float getAveragePower() const;

    bool isRecording() const { return isRecording_.load(); }
    void setIsRecording(bool isRecording) { isRecording_.store(isRecording); }
    const std::shared_ptr<ChunkArray>& recordQueue() const { return recordQueue_; }
    // Replace only while no queue is held (the capture thread reads it).
    void setRecordQueue(std::shared_ptr<ChunkArray> recordQueue) { recordQueue_ = std::move(recordQueue); }
    // Set while no queue is held.
    std::function<void(const std::string& reason)> onInputEnded;

  private:
    // Makes, fills and starts a new queue over recordFormat; fails, leaving none, when the input cannot be
    // opened.
    Result<void> startNewQueue(LevelMetering metering);
    void handleInputBuffer(AudioQueueInput& queue, AudioQueueBuffer* buffer, std::uint32_t packetCount);

    std::unique_ptr<AudioQueueInput> audioQueue_;
    std::array<AudioQueueBuffer*, 3> audioBuffers_{};
    AudioStreamBasicDescription recordFormat_;
    std::atomic<bool> isRecording_{false};
    std::shared_ptr<ChunkArray> recordQueue_;
};

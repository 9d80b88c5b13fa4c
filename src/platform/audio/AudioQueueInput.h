#pragma once

#include "platform/audio/AudioCaptureSource.h"
#include "platform/audio/AudioStreamBasicDescription.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One buffer of an audio queue: room for audioDataBytesCapacity bytes, of which the first
// audioDataByteSize hold captured sound.
struct AudioQueueBuffer {
    std::vector<std::uint8_t> audioData;
    std::uint32_t audioDataBytesCapacity = 0;
    std::uint32_t audioDataByteSize = 0;
};

// Linear levels from 0 (silence) to 1 (full scale) of the last buffer handed out.
struct AudioQueueLevelMeterState {
    float averagePower = 0;
    float peakPower = 0;
};

enum class LevelMetering { off, on };

class AudioQueueInput;
// Called on the queue's capture thread with each filled buffer and its number of packets (frames). The
// buffer goes back into rotation only when the callback enqueues it again.
using AudioQueueInputCallback =
    std::function<void(AudioQueueInput& queue, AudioQueueBuffer* buffer, std::uint32_t packetCount)>;

// Records the audio session's input into buffers the owner allocates and enqueues, on a capture thread of
// its own; the format must be one channel of signed 16-bit packed linear PCM.
//
// Protocol (all calls but enqueueBuffer on one thread, the owner's; enqueueBuffer also from the callback):
// newInput opens the input source; allocateBuffer and enqueueBuffer before or after start; start begins
// filling the enqueued buffers in order, each handed to the callback when full. pause hands over the
// partly filled buffer (so nothing captured before it is lost) and returns after that callback has
// returned; start continues. stop ends capture at once, dropping a partly filled buffer; a stopped queue
// does not start again. Destroying the queue disposes it (stops it first). When the source ends or fails,
// the partly filled buffer is handed over, nothing more comes, the level meter falls to silence and the end
// handler (set before start) is called once on the capture thread with the reason.
class AudioQueueInput {
  public:
    static Result<std::unique_ptr<AudioQueueInput>> newInput(const AudioStreamBasicDescription& format,
                                                             AudioQueueInputCallback callback);
    ~AudioQueueInput();
    AudioQueueInput(const AudioQueueInput&) = delete;
    AudioQueueInput& operator=(const AudioQueueInput&) = delete;

    void setLevelMetering(LevelMetering metering);
    void setEndHandler(std::function<void(const std::string& reason)> handler) {
        endHandler_ = std::move(handler);
    }
    // The queue owns the buffer; it lives as long as the queue.
    AudioQueueBuffer* allocateBuffer(std::uint32_t byteSize);
    void enqueueBuffer(AudioQueueBuffer* buffer);
    Result<void> start();
    void pause();
    void stop();
    // Fails while metering is off.
    Result<AudioQueueLevelMeterState> currentLevelMeter() const;

  private:
    enum class State { created, running, pausing, paused, stopped };

    AudioQueueInput(std::unique_ptr<AudioCaptureSource> source, AudioQueueInputCallback callback);
    void captureLoop();
    // Hands a buffer with its frames to the callback, outside the lock, and meters it.
    void deliver(AudioQueueBuffer* buffer);

    std::unique_ptr<AudioCaptureSource> source_;
    AudioQueueInputCallback callback_;
    std::function<void(const std::string& reason)> endHandler_;
    std::vector<std::unique_ptr<AudioQueueBuffer>> buffers_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::created;
    bool sourceEnded_ = false;
    std::deque<AudioQueueBuffer*> enqueued_;
    LevelMetering metering_ = LevelMetering::off;
    AudioQueueLevelMeterState level_;
    std::thread captureThread_;
};

#pragma once

#include "platform/audio/AVAudioRecorderDelegate.h"
#include "platform/audio/AudioFileWriter.h"
#include "platform/audio/AudioQueueInput.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// Records the audio session's input (the same sources the recording engine captures from) into one file,
// in the format the file's name asks for (AudioFileWriter: wav, caf, aac, m4a, mp4, mp3), one channel at
// the recorder's sample rate.
//
// Protocol: main thread only; made by initWithURL. record() starts or, after pause(), continues; stop()
// ends capture, completes the file and then, a main-queue turn later, tells the delegate
// audioRecorderDidFinishRecording (successfully unless something failed); a stopped recorder records
// again into a new file at the same URL. A failed encode or write is told once per file through
// audioRecorderEncodeErrorDidOccur; nothing more is written to that file. Levels are read while
// meteringEnabled is set: updateMeters() takes the level of the last captured buffer, which the power
// getters then report in decibels (0 full scale, -160 silence).
// Threads: the input's capture thread encodes and writes each buffer; the main thread waits for it in
// pause() and stop().
class AVAudioRecorder : public std::enable_shared_from_this<AVAudioRecorder> {
  public:
    static constexpr int defaultSampleRate = 16000;
    static constexpr float silentPower = -160.0f;

    static std::shared_ptr<AVAudioRecorder> initWithURL(const URL& url, int sampleRate = defaultSampleRate);
    ~AVAudioRecorder();
    AVAudioRecorder(const AVAudioRecorder&) = delete;
    AVAudioRecorder& operator=(const AVAudioRecorder&) = delete;

    std::weak_ptr<AVAudioRecorderDelegate> delegate;
    bool meteringEnabled = false;

    const URL& url() const { return url_; }
    bool isRecording() const { return recording_; }
    // Seconds recorded into the current file; 0 once stopped.
    double currentTime() const;

    // Creates the file and opens the input; false (with a console line) when either fails.
    bool prepareToRecord();
    bool record();
    void pause();
    void stop();
    // Removes the file of a stopped recorder.
    bool deleteRecording();

    void updateMeters();
    float averagePowerForChannel(int channel) const;
    float peakPowerForChannel(int channel) const;

  private:
    AVAudioRecorder(URL url, int sampleRate) : url_(std::move(url)), sampleRate_(sampleRate) {}
    void handleBuffer(AudioQueueInput& queue, AudioQueueBuffer* buffer, std::uint32_t frames);
    // Keeps the first failure of the file and tells the delegate on the main queue.
    void noteFailure(const Error& error);

    const URL url_;
    const int sampleRate_;
    std::unique_ptr<AudioQueueInput> input_;
    bool recording_ = false;
    AudioQueueLevelMeterState meters_;

    // Shared with the capture thread.
    std::mutex mutex_;
    std::unique_ptr<AudioFileWriter> writer_;
    std::optional<Error> failure_;
    std::atomic<std::uint64_t> framesRecorded_{0};
};

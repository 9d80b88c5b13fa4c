#pragma once

#include "platform/audio/AVAudioPlayerDelegate.h"
#include "platform/audio/AudioFileRenderer.h"
#include "platform/audio/AudioOutput.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <memory>
#include <optional>

// Plays one audio file (whatever FFmpeg reads: m4a, wav, mp3, mp4, caf, aac, a continued recording of
// several MP3 streams) through the audio session's output: a sound card, or the null output paced by the
// main run loop's clock. At a rate other than 1 the tempo changer keeps the pitch. The file is decoded in
// blocks as the output pulls them, so memory does not grow with its length. Made for every screen that
// plays a file: the player screens, and a recording screen that plays back what it recorded.
//
// Protocol: main thread only; made by initWithContentsOfURL, which fails for a file that does not decode.
// - prepareToPlay() opens the output; play() does it when needed. stop() closes it again (the sound card
//   is free for others) and keeps the position; pause() keeps both.
// - play() plays from currentTime(). At the end of the file the player stops, currentTime() goes back to
//   0 and the delegate hears audioPlayerDidFinishPlaying(successfully true), once, a main-queue turn
//   later. A file that stops decoding part way stops the player there, and the delegate hears
//   audioPlayerDecodeErrorDidOccur instead.
// - setCurrentTime() moves the position, clamped to 0...duration; a playing player plays on from there.
// - setRate() counts only while enableRate is set; the rate is clamped to 0.5...2.
// - When an interruption of the audio session begins, the player pauses, as the phone's system pauses
//   it; the end of the interruption does not resume it, its owner decides. When the output fails (a
//   sound card unplugged), the player pauses and the session posts a route change: the old device is
//   unavailable.
// Threads: a sound card pulls the decoded sound on its own thread. The player touches the decoder only
// while the output is stopped, since an output's stop() returns only when no pull runs any more.
class AVAudioPlayer : public std::enable_shared_from_this<AVAudioPlayer> {
  public:
    static Result<std::shared_ptr<AVAudioPlayer>> initWithContentsOfURL(const URL& url);
    ~AVAudioPlayer();
    AVAudioPlayer(const AVAudioPlayer&) = delete;
    AVAudioPlayer& operator=(const AVAudioPlayer&) = delete;

    std::weak_ptr<AVAudioPlayerDelegate> delegate;
    bool enableRate = false;

    // Seconds.
    double duration() const { return duration_; }
    bool isPlaying() const { return playing_; }

    bool prepareToPlay();
    bool play();
    void pause();
    void stop();

    // Seconds from the start.
    double currentTime() const;
    void setCurrentTime(double seconds);
    float rate() const { return rate_; }
    void setRate(float rate);

  private:
    AVAudioPlayer(URL url, std::unique_ptr<AudioFileRenderer> renderer, double duration);
    // Starts the output at position_ and rate_; false, with a console line, when the file cannot.
    bool startOutput();
    void outputEnded(std::uint64_t run, const std::optional<Error>& failure);
    void handleInterruption(const NSNotification& notification);

    URL url_;
    std::unique_ptr<AudioFileRenderer> renderer_;
    // After the renderer, so it goes first: no pull outlives what it pulls from.
    std::unique_ptr<AudioOutput> output_;
    double duration_;
    // Where the output started, or where a pause or a seek left the player.
    double position_ = 0;
    std::uint64_t framesPlayedAtStart_ = 0;
    float rate_ = 1;
    bool playing_ = false;
    // Counts the output's starts; the end of an earlier one is old news.
    std::uint64_t run_ = 0;
    NSNotificationCenter::ObserverToken interruptionObserver_;
};

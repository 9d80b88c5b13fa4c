#pragma once

#include "platform/audio/AVAudioPlayer.h"
#include "platform/audio/AVAudioPlayerDelegate.h"
#include "platform/foundation/NSTimer.h"
#include "platform/system/MPVolumeView.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UIView.h"
#include "shared/File.h"
#include "waveform/WaveformImageDrawer.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// A player in the form of a view: given a folder and a dictionary naming a file, it plays the file with
// its own audio player, shows its waveform twice (whole in yellow, the played part in black), moves a
// hidden seek slider with a 0.1 s timer and reports the position through callback; it offers pause, stop,
// an absolute seek and a speed. Whoever embeds it sets the image views, the slider, the constraints,
// dict and currentPath. Main thread only; made with std::make_shared.
class PlayerWaveformView : public UIView, public AVAudioPlayerDelegate {
  public:
    explicit PlayerWaveformView(CGRect frame = CGRectZero);
    ~PlayerWaveformView() override;

    const std::shared_ptr<WaveformImageDrawer> waveformImageDrawer;
    std::shared_ptr<UIImageView> waveformImageView;
    std::shared_ptr<UIImageView> playbackWaveformImageView;
    std::weak_ptr<UISlider> timeSliderView;
    std::shared_ptr<NSLayoutConstraint> waveformImageViewHConstraint;
    std::shared_ptr<NSLayoutConstraint> playbackWaveformImageViewHConstraint;
    std::shared_ptr<AVAudioPlayer> audioPlayer;
    std::shared_ptr<NSTimer> timer;
    // "filename": the name of the file in currentPath.
    nlohmann::json dict = nlohmann::json::object();
    std::optional<std::string> currentPath;
    // The position in seconds at every tick while playing.
    std::function<void(float seconds)> callback;
    // Made with the view; nothing places it.
    const std::shared_ptr<MPVolumeView> volumeView = std::make_shared<MPVolumeView>();

    // currentPath (none: "") + "/" + the file name; none without a file name.
    virtual std::shared_ptr<File> currentRecord() const;
    // Opens the file, asks for its waveform and starts playing.
    virtual void prepareAudios();
    void plays();
    void pause();
    void stop();
    // Stores the speed as the player's speed too.
    virtual void setPlaybackSpeedWithSpeed(float speed);
    // Moves to that time (absolute, in seconds).
    void backSkipWithTime(double seconds);
    void startTimer();
    void stopTimer();
    void update(NSTimer& timer);
    void updateLeftTimeWithDuration(double seconds);

    void audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) override;
    void audioPlayerDecodeErrorDidOccur(AVAudioPlayer& player, std::optional<Error> error) override;
};

#pragma once

#include "platform/audio/AVAudioPlayer.h"
#include "platform/audio/AVAudioPlayerDelegate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UIViewController.h"
#include "player/PlayerViewModel.h"
#include "shared/File.h"
#include "waveform/WaveformImageDrawer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class PlayerRepeatShuffle { repeatSong, shuffleSong, none };

// Posted, with no sender, each time the seek slider moves; user info "time": the slider's value in seconds.
inline const std::string kPlayerDidUpdateNotification = "kPlayerDidUpdateNotification";

// Plays the recording at currentIndex of the list the home list hands over (no previous or next, no
// repeat): file name, size, elapsed and total time, a seek slider, the waveform of the whole recording
// with its played part in red, play/pause, skip back and forward by the stored steps, and three speeds.
// Storyboard "Files", identifier "PlayerViewController" (PlayerScene.h). Main thread only; the waveform
// is analysed on a global queue.
//
// The view model keeps the list and the index and reports every text; the play/pause button shows what
// the audio player really does (a file that cannot be opened leaves no player, and the button shows
// "Play"). A 0.1 s timer on the main run loop moves the elapsed time, the slider and the played part
// while playing; it lives from the first play until the back button.
class PlayerViewController : public UIViewController, public AVAudioPlayerDelegate {
  public:
    PlayerViewController();
    ~PlayerViewController() override;

    // Outlets, wired by the storyboard scene.
    std::shared_ptr<UILabel> fileNameLabel;
    std::shared_ptr<UILabel> fileSizeLabel;
    std::shared_ptr<UILabel> maxTimeLabel;
    std::shared_ptr<UILabel> minTimeLabel;
    std::shared_ptr<UIButton> backwardButton;
    std::shared_ptr<UIButton> playPauseButton;
    std::shared_ptr<UIButton> forwardButton;
    std::shared_ptr<UIButton> slowSpeedButton;
    std::shared_ptr<UIButton> medSpeedButton;
    std::shared_ptr<UIButton> fastSpeedButton;
    std::shared_ptr<UISlider> timeSliderView;
    std::shared_ptr<NSLayoutConstraint> waveformImageViewHConstraint;
    std::shared_ptr<NSLayoutConstraint> playbackWaveformImageViewHConstraint;
    std::shared_ptr<UIView> introView;
    const std::shared_ptr<WaveformImageDrawer> waveformImageDrawer;
    std::shared_ptr<UIImageView> waveformImageView;
    std::shared_ptr<UIImageView> playbackWaveformImageView;

    const std::shared_ptr<PlayerViewModel> viewModel;
    std::shared_ptr<AVAudioPlayer> audioPlayer;
    // Nothing reads it.
    std::string navTitle;
    // When set before the view loads, loading does not start playback.
    bool isFirstLaunch = false;
    std::shared_ptr<NSTimer> timer;
    // The player plays one entry only; nothing reads it.
    PlayerRepeatShuffle isPlayerRepeatShuffle = PlayerRepeatShuffle::none;

    // What the opener hands over before the view loads; the view model keeps it.
    const std::vector<std::shared_ptr<File>>& records() const { return viewModel->records; }
    void setRecords(std::vector<std::shared_ptr<File>> records) { viewModel->records = std::move(records); }
    std::int64_t currentIndex() const { return viewModel->currentIndex; }
    void setCurrentIndex(std::int64_t index) { viewModel->currentIndex = index; }

    void viewDidLoad() override;
    virtual void setupPlayerUI();
    virtual void prepareAudioPlayer();

    // -- control actions --
    virtual void timeSliderValueChangedWithSlider(std::shared_ptr<UIControl> slider);
    void backwardButtonPressed();
    virtual void playPauseButtonPressed();
    virtual void forwardButtonPressed();
    void speedButtonPressed(std::shared_ptr<UIControl> button);
    virtual void disViewController();

    // -- timer and notifications --
    void update(NSTimer& timer);
    void playerUpdated(const NSNotification& notification);
    void handleInterruption(const NSNotification& notification);
    void handleRouteChange(const NSNotification& notification);
    // Stops playing for good: pauses, drops the timer and shows "Play". Nothing observes with it.
    virtual void handlePlayerUpdate(const NSNotification& notification);

    // -- audio player --
    void audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) override;
    void audioPlayerDecodeErrorDidOccur(AVAudioPlayer& player, std::optional<Error> error) override;

  private:
    void bindViewModel();
    void requestWaveform(const File& file);
    void updatePlayPauseButton(bool playing);
    // After a skip: the new position shows at once while paused.
    void showSkippedPosition();
    void updateSpeedButtons(float speed);
    void startTimer();
    bool playerIsPlaying() const { return audioPlayer && audioPlayer->isPlaying(); }

    std::vector<NSNotificationCenter::ObserverToken> observers_;
};

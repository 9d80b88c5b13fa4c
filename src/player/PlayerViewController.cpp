#include "player/PlayerViewController.h"

#include "platform/audio/AudioSession.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DecimalText.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/BindToScreen.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "player/PlayerAudio.h"
#include "player/PlayerScene.h"
#include "player/PlayerWaveformImage.h"
#include "settings/AudioSettingsManager.h"
#include "shared/SharedUtility.h"
#include "shared/UIColorExtensions.h"
#include "shared/UIImageResized.h"
#include "shared/ViewControllerExtensions.h"

#include <algorithm>

namespace {

constexpr TimeInterval positionInterval = 0.1;
constexpr float slowSpeed = 0.5f;
constexpr float normalSpeed = 1.0f;
constexpr float fastSpeed = 1.5f;

// An unsigned integer of a notification's user info; none when it is missing or of another kind.
std::optional<unsigned> unsignedValue(const NSNotification& notification, const std::string& key) {
    const auto found = notification.userInfo.find(key);
    if (found == notification.userInfo.end() || !found->is_number_unsigned()) return std::nullopt;
    return found->get<unsigned>();
}

} // namespace

PlayerViewController::PlayerViewController()
    : waveformImageDrawer(std::make_shared<WaveformImageDrawer>()),
      viewModel(std::make_shared<PlayerViewModel>()) {}

PlayerViewController::~PlayerViewController() {
    for (const auto& observer : observers_)
        NSNotificationCenter::defaultCenter().removeObserver(observer);
    if (timer) timer->invalidate();
}

// -- loading --

void PlayerViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto& session = AudioSession::sharedInstance();
    session.setCategory(AudioSessionCategory::playback, AudioSessionMode::defaultMode,
                        AudioSessionCategoryOptionInterruptSpokenAudioAndMixWithOthers);
    session.setActive(true);

    auto& center = NSNotificationCenter::defaultCenter();
    const auto self = weakAs<PlayerViewController>();
    observers_.push_back(center.addObserver(self, &PlayerViewController::handleInterruption,
                                            AVAudioSessionInterruptionNotification, &session));
    observers_.push_back(center.addObserver(self, &PlayerViewController::handleRouteChange,
                                            AVAudioSessionRouteChangeNotification, &session));
    observers_.push_back(
        center.addObserver(self, &PlayerViewController::playerUpdated, kPlayerDidUpdateNotification));

    bindViewModel();
    setupPlayerUI();
    prepareAudioPlayer();

    if (!isFirstLaunch) {
        if (audioPlayer) {
            audioPlayer->play();
            startTimer();
        }
        // The button shows what the player does: without a player (a file that would not open), or with
        // one that could not start, nothing plays.
        updatePlayPauseButton(playerIsPlaying());
    }
}

void PlayerViewController::bindViewModel() {
    // The model reports on the main thread: from the position timer, the controls and the player's
    // delegate, which all run there.
    const std::weak_ptr<PlayerViewController> self = weakAs<PlayerViewController>();
    viewModel->onFileNameChanged =
        bindToScreen(self, [](PlayerViewController& screen, const std::string& name) {
            screen.fileNameLabel->text = name;
        });
    viewModel->onFileSizeChanged =
        bindToScreen(self, [](PlayerViewController& screen, const std::string& size) {
            screen.fileSizeLabel->text = size;
        });
    viewModel->onMaxTimeChanged =
        bindToScreen(self, [](PlayerViewController& screen, const std::string& time) {
            screen.maxTimeLabel->text = time;
        });
    viewModel->onCurrentTimeChanged =
        bindToScreen(self, [](PlayerViewController& screen, const std::string& time, float seconds) {
            screen.minTimeLabel->text = time;
            screen.timeSliderView->setValue(seconds);
        });
    viewModel->onProgressChanged = bindToScreen(self, [](PlayerViewController& screen, double progress) {
        showPlayedPart(*screen.playbackWaveformImageView, progress);
    });
    viewModel->onPlayStateChanged = bindToScreen(
        self, [](PlayerViewController& screen, bool playing) { screen.updatePlayPauseButton(playing); });
    viewModel->onSpeedChanged = bindToScreen(
        self, [](PlayerViewController& screen, float speed) { screen.updateSpeedButtons(speed); });
}

void PlayerViewController::setupPlayerUI() {
    if (records().empty()) return;
    setTitle(NSLocalizedString("Audio Player"));
    navigationItem().largeTitleDisplayMode = UINavigationItemLargeTitleDisplayMode::never;
    if (auto navigation = navigationController()) SharedUtility::setNavigationBar(*navigation);
    navigationItem().setLeftBarButtonItem(UIBarButtonItem::initWithImage(
        UIImage::imageNamed("back_nav"), UIBarButtonItemStyle::plain, sharedAs<PlayerViewController>(),
        &PlayerViewController::disViewController, "disViewController"));
    view()->backgroundColor = initWithHex("dadada");

    if (auto thumb = UIImage::imageNamed("Thumb")) {
        const auto larger = resized(*thumb, CGSize{70, 70});
        timeSliderView->setThumbImage(larger, UIControlStateNormal);
        timeSliderView->setThumbImage(larger, UIControlStateHighlighted);
    }

    const auto self = sharedAs<PlayerViewController>();
    timeSliderView->addTarget(self, &PlayerViewController::timeSliderValueChangedWithSlider,
                              "timeSliderValueChangedWithSlider:", UIControlEventValueChanged);
    backwardButton->addTarget(self, &PlayerViewController::backwardButtonPressed, "backwardButtonPressed",
                              UIControlEventTouchUpInside);
    playPauseButton->addTarget(self, &PlayerViewController::playPauseButtonPressed, "playPauseButtonPressed",
                               UIControlEventTouchUpInside);
    forwardButton->addTarget(self, &PlayerViewController::forwardButtonPressed, "forwardButtonPressed",
                             UIControlEventTouchUpInside);
    for (const auto& speedButton : {slowSpeedButton, medSpeedButton, fastSpeedButton})
        speedButton->addTarget(self, &PlayerViewController::speedButtonPressed,
                               "speedButtonPressed:", UIControlEventTouchUpInside);

    const std::pair<UIView*, const char*> identifiers[] = {
        {playPauseButton.get(), "player.playPauseButton"}, {backwardButton.get(), "player.backwardButton"},
        {forwardButton.get(), "player.forwardButton"},     {slowSpeedButton.get(), "player.slowSpeedButton"},
        {medSpeedButton.get(), "player.medSpeedButton"},   {fastSpeedButton.get(), "player.fastSpeedButton"},
        {timeSliderView.get(), "player.seekSlider"},       {fileNameLabel.get(), "player.fileNameLabel"},
        {fileSizeLabel.get(), "player.fileSizeLabel"},     {minTimeLabel.get(), "player.minTimeLabel"},
        {maxTimeLabel.get(), "player.maxTimeLabel"}};
    for (const auto& [control, identifier] : identifiers)
        control->accessibilityIdentifier = identifier;
    const std::pair<UIView*, const char*> labels[] = {{playPauseButton.get(), "Play"},
                                                      {backwardButton.get(), "Skip backward"},
                                                      {forwardButton.get(), "Skip forward"},
                                                      {slowSpeedButton.get(), "Slow playback speed"},
                                                      {medSpeedButton.get(), "Normal playback speed"},
                                                      {fastSpeedButton.get(), "Fast playback speed"},
                                                      {timeSliderView.get(), "Playback position"}};
    for (const auto& [control, label] : labels)
        control->accessibilityLabel = NSLocalizedString(label);
    playbackWaveformImageView->isAccessibilityElement = false;
}

void PlayerViewController::prepareAudioPlayer() {
    if (records().empty()) {
        fileNameLabel->text = "";
        fileSizeLabel->text = "0.0 mb";
        minTimeLabel->text = "0.0";
        maxTimeLabel->text = "0.0";
        introView->hidden = false;
        return;
    }
    const auto file = viewModel->currentFile();
    if (!file) return;
    consoleLog(file->url.absoluteString());
    UIApplication::sharedApplication().beginReceivingRemoteControlEvents();
    audioPlayer = openPlayerAtStoredSpeed(*file, weakAs<PlayerViewController>());
    timeSliderView->maximumValue = audioPlayer ? static_cast<float>(audioPlayer->duration()) : 0.0f;
    timeSliderView->minimumValue = 0;
    if (audioPlayer) audioPlayer->prepareToPlay();
    viewModel->loadCurrentFile();
    viewModel->totalDuration = audioPlayer ? audioPlayer->duration() : 0;
    if (viewModel->onMaxTimeChanged)
        viewModel->onMaxTimeChanged(viewModel->formatTime(viewModel->totalDuration));
    minTimeLabel->text = "00:00";
    requestWaveform(*file);
}

void PlayerViewController::requestWaveform(const File& file) {
    requestPlayerWaveformImage(
        *waveformImageDrawer, file.url, playbackWaveformImageView->bounds().size,
        [self = weakAs<PlayerViewController>()](std::shared_ptr<UIImage> image) {
            auto screen = self.lock();
            if (!screen) return;
            screen->waveformImageView->image =
                image->withTintColor(UIColor::grayColor(), UIImageRenderingMode::alwaysTemplate);
            screen->playbackWaveformImageView->image =
                image->withTintColor(UIColor::redColor(), UIImageRenderingMode::alwaysTemplate);
            screen->waveformImageViewHConstraint->constant = playerWaveformHeight;
            screen->playbackWaveformImageViewHConstraint->constant = playerWaveformHeight;
            screen->waveformImageView->contentMode = UIViewContentMode::scaleToFill;
            screen->playbackWaveformImageView->contentMode = UIViewContentMode::scaleToFill;
        });
}

// -- position --

void PlayerViewController::startTimer() {
    if (timer) timer->invalidate();
    timer = NSTimer::scheduledTimerWithTimeInterval(positionInterval, weakAs<PlayerViewController>(),
                                                    &PlayerViewController::update, true);
}

void PlayerViewController::update(NSTimer&) {
    if (playerIsPlaying()) viewModel->updateCurrentTime(audioPlayer->currentTime());
}

void PlayerViewController::timeSliderValueChangedWithSlider(std::shared_ptr<UIControl> control) {
    const auto slider = std::dynamic_pointer_cast<UISlider>(control);
    if (!slider) return;
    const float value = slider->value();
    consoleLog("slider.value: " + decimalText(value));
    if (audioPlayer) {
        audioPlayer->setCurrentTime(value);
        viewModel->updateCurrentTime(audioPlayer->currentTime());
        if (audioPlayer->duration() > 0)
            showPlayedPart(*playbackWaveformImageView, audioPlayer->currentTime() / audioPlayer->duration());
    } else {
        viewModel->updateCurrentTime(0);
        showPlayedPart(*playbackWaveformImageView, 0);
    }
    NSNotificationCenter::defaultCenter().postNotificationName(kPlayerDidUpdateNotification, nullptr,
                                                               {{"time", value}});
}

void PlayerViewController::playerUpdated(const NSNotification& notification) {
    const auto time = notification.userInfo.find("time");
    if (time == notification.userInfo.end() || !time->is_number_float()) return;
    consoleLog("Player updated time: " + decimalText(time->get<float>()));
}

// -- controls --

void PlayerViewController::backwardButtonPressed() {
    if (!audioPlayer) return;
    const double time = audioPlayer->currentTime() - AudioSettingsManager::shared().rewindSongSeconds();
    audioPlayer->setCurrentTime(time <= 0 ? 0 : time);
    showSkippedPosition();
}

void PlayerViewController::forwardButtonPressed() {
    if (!audioPlayer) return;
    const double time = audioPlayer->currentTime() + AudioSettingsManager::shared().forwardSongSeconds();
    audioPlayer->setCurrentTime(std::min(time, audioPlayer->duration()));
    showSkippedPosition();
}

void PlayerViewController::showSkippedPosition() {
    // Playing, the position timer shows it; paused, nothing would until play.
    if (!playerIsPlaying()) viewModel->updateCurrentTime(audioPlayer->currentTime());
}

void PlayerViewController::playPauseButtonPressed() {
    if (!audioPlayer) return;
    if (audioPlayer->isPlaying()) {
        audioPlayer->pause();
    } else {
        audioPlayer->play();
        startTimer();
    }
    updatePlayPauseButton(audioPlayer->isPlaying());
}

void PlayerViewController::speedButtonPressed(std::shared_ptr<UIControl> button) {
    const float speed = button == slowSpeedButton   ? slowSpeed
                        : button == fastSpeedButton ? fastSpeed
                                                    : normalSpeed;
    playAndStoreSpeed(audioPlayer.get(), speed);
    if (viewModel->onSpeedChanged) viewModel->onSpeedChanged(speed);
}

void PlayerViewController::disViewController() {
    if (audioPlayer) audioPlayer->pause();
    if (timer) timer->invalidate();
    timer.reset();
    if (isModal(*this)) {
        dismissViewControllerAnimated(true);
    } else if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void PlayerViewController::handlePlayerUpdate(const NSNotification&) {
    if (playerIsPlaying()) audioPlayer->pause();
    if (timer) timer->invalidate();
    timer.reset();
    updatePlayPauseButton(false);
}

void PlayerViewController::updatePlayPauseButton(bool playing) {
    playPauseButton->setImage(UIImage::imageNamed(playing ? "pause_Player" : "play_player"),
                              UIControlStateNormal);
    playPauseButton->accessibilityLabel = NSLocalizedString(playing ? "Pause" : "Play");
}

void PlayerViewController::updateSpeedButtons(float speed) {
    const bool known = speed == slowSpeed || speed == normalSpeed || speed == fastSpeed;
    slowSpeedButton->selected = speed == slowSpeed;
    medSpeedButton->selected = speed == normalSpeed || !known;
    fastSpeedButton->selected = speed == fastSpeed;
}

// -- audio session --

void PlayerViewController::handleInterruption(const NSNotification& notification) {
    const auto type = unsignedValue(notification, AVAudioSessionInterruptionTypeKey);
    if (type == static_cast<unsigned>(AudioSessionInterruptionType::began)) {
        if (audioPlayer) audioPlayer->pause();
        updatePlayPauseButton(false);
    } else if (type == static_cast<unsigned>(AudioSessionInterruptionType::ended)) {
        const auto options = unsignedValue(notification, AVAudioSessionInterruptionOptionKey);
        if (!options || !(*options & AudioSessionInterruptionOptionShouldResume)) return;
        if (audioPlayer) audioPlayer->play();
        updatePlayPauseButton(playerIsPlaying());
    }
}

void PlayerViewController::handleRouteChange(const NSNotification& notification) {
    if (unsignedValue(notification, AVAudioSessionRouteChangeReasonKey) !=
        static_cast<unsigned>(AudioSessionRouteChangeReason::oldDeviceUnavailable))
        return;
    if (audioPlayer) audioPlayer->pause();
    updatePlayPauseButton(false);
}

// -- audio player --

void PlayerViewController::audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) {
    if (!successfully) return;
    if (viewModel->onPlayStateChanged) viewModel->onPlayStateChanged(false);
    viewModel->totalDuration = player.duration();
    if (viewModel->onMaxTimeChanged)
        viewModel->onMaxTimeChanged(viewModel->formatTime(viewModel->totalDuration));
    timeSliderView->setValue(timeSliderView->maximumValue);
}

void PlayerViewController::audioPlayerDecodeErrorDidOccur(AVAudioPlayer&, std::optional<Error> error) {
    consoleLog("audioPlayerDecodeErrorDidOccur: " +
               (error ? error->localizedDescription : std::string("unknown error")));
    DispatchQueue::main().async([self = weakAs<PlayerViewController>()] {
        if (auto screen = self.lock()) screen->updatePlayPauseButton(false);
    });
}

#include "player/PlayerWaveformView.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIApplication.h"
#include "player/PlayerAudio.h"
#include "player/PlayerWaveformImage.h"
#include "shared/Globals.h"

namespace {
constexpr TimeInterval waveformUpdateInterval = 0.1;
constexpr CGFloat tabletWaveformHeight = 180;
} // namespace

PlayerWaveformView::PlayerWaveformView(CGRect frame)
    : UIView(frame), waveformImageDrawer(std::make_shared<WaveformImageDrawer>()) {}

PlayerWaveformView::~PlayerWaveformView() {
    if (timer) timer->invalidate();
}

std::shared_ptr<File> PlayerWaveformView::currentRecord() const {
    const auto name = dict.find("filename");
    if (name == dict.end() || !name->is_string()) return nullptr;
    return std::make_shared<File>(
        URL::fileURLWithPath(currentPath.value_or("") + "/" + name->get<std::string>()));
}

void PlayerWaveformView::prepareAudios() {
    const auto record = currentRecord();
    if (!record) return;
    UIApplication::sharedApplication().beginReceivingRemoteControlEvents();
    audioPlayer =
        openPlayerAtStoredSpeed(*record, std::weak_ptr<PlayerWaveformView>(sharedAs<PlayerWaveformView>()));
    auto slider = timeSliderView.lock();
    slider->maximumValue = audioPlayer ? static_cast<float>(audioPlayer->duration()) : 0.0f;
    slider->minimumValue = 0;
    slider->hidden = true;
    slider->setThumbImage(UIImage::imageNamed("Thumb"), UIControlStateNormal);
    slider->setThumbImage(UIImage::imageNamed("Thumb"), UIControlStateHighlighted);
    if (audioPlayer) audioPlayer->prepareToPlay();

    requestPlayerWaveformImage(
        *waveformImageDrawer, record->url, playbackWaveformImageView->bounds().size,
        [self = std::weak_ptr<PlayerWaveformView>(sharedAs<PlayerWaveformView>())](
            std::shared_ptr<UIImage> image) {
            auto view = self.lock();
            if (!view) return;
            view->waveformImageView->image =
                image->withTintColor(UIColor::yellowColor(), UIImageRenderingMode::alwaysTemplate);
            view->playbackWaveformImageView->image =
                image->withTintColor(UIColor::blackColor(), UIImageRenderingMode::alwaysTemplate);
            if (!isPad()) return;
            view->waveformImageViewHConstraint->constant = tabletWaveformHeight;
            view->playbackWaveformImageViewHConstraint->constant = tabletWaveformHeight;
            view->waveformImageView->contentMode = UIViewContentMode::scaleToFill;
            view->playbackWaveformImageView->contentMode = UIViewContentMode::scaleToFill;
        });
    plays();
}

void PlayerWaveformView::plays() {
    if (audioPlayer) audioPlayer->play();
    startTimer();
}

void PlayerWaveformView::pause() {
    if (audioPlayer) audioPlayer->pause();
    stopTimer();
}

void PlayerWaveformView::stop() {
    if (audioPlayer) audioPlayer->stop();
    stopTimer();
}

void PlayerWaveformView::setPlaybackSpeedWithSpeed(float speed) {
    playAndStoreSpeed(audioPlayer.get(), speed);
}

void PlayerWaveformView::backSkipWithTime(double seconds) {
    if (audioPlayer) audioPlayer->setCurrentTime(seconds);
}

void PlayerWaveformView::startTimer() {
    stopTimer();
    timer = NSTimer::scheduledTimerWithTimeInterval(
        waveformUpdateInterval, std::weak_ptr<PlayerWaveformView>(sharedAs<PlayerWaveformView>()),
        &PlayerWaveformView::update, true);
}

void PlayerWaveformView::stopTimer() {
    if (timer) timer->invalidate();
    timer.reset();
}

void PlayerWaveformView::update(NSTimer&) {
    if (audioPlayer && audioPlayer->isPlaying()) updateLeftTimeWithDuration(audioPlayer->currentTime());
}

void PlayerWaveformView::updateLeftTimeWithDuration(double seconds) {
    timeSliderView.lock()->setValue(static_cast<float>(seconds));
    if (callback) callback(static_cast<float>(seconds));
    if (audioPlayer && audioPlayer->duration() > 0)
        showPlayedPart(*playbackWaveformImageView, audioPlayer->currentTime() / audioPlayer->duration());
}

void PlayerWaveformView::audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) {
    if (!successfully) return;
    player.stop();
    stopTimer();
}

void PlayerWaveformView::audioPlayerDecodeErrorDidOccur(AVAudioPlayer&, std::optional<Error> error) {
    consoleLog("audioPlayerDecodeErrorDidOccur: " +
               (error ? error->localizedDescription : std::string("unknown error")));
    DispatchQueue::main().async([] { consoleLog(""); });
}

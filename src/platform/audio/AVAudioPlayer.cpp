#include "platform/audio/AVAudioPlayer.h"

#include "platform/audio/AudioSession.h"
#include "platform/audio/MediaPacketMapCache.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float slowestRate = 0.5f;
constexpr float fastestRate = 2.0f;
} // namespace

Result<std::shared_ptr<AVAudioPlayer>> AVAudioPlayer::initWithContentsOfURL(const URL& url) {
    ASSERT_MAIN_THREAD();
    auto renderer = AudioFileRenderer::open(url.path());
    if (!renderer) return renderer.error();
    // Through the cache, so the waveform of the same recording finds its packets mapped already.
    auto map = MediaPacketMapCache::shared().mapOf(url.path());
    if (!map) return map.error();
    std::shared_ptr<AVAudioPlayer> player(new AVAudioPlayer(url, std::move(*renderer), (*map)->seconds()));
    player->interruptionObserver_ = NSNotificationCenter::defaultCenter().addObserver(
        player->weak_from_this(), &AVAudioPlayer::handleInterruption, AVAudioSessionInterruptionNotification,
        &AudioSession::sharedInstance());
    return player;
}

AVAudioPlayer::AVAudioPlayer(URL url, std::unique_ptr<AudioFileRenderer> renderer, double duration)
    : url_(std::move(url)), renderer_(std::move(renderer)), duration_(duration) {}

AVAudioPlayer::~AVAudioPlayer() {
    NSNotificationCenter::defaultCenter().removeObserver(interruptionObserver_);
    output_.reset();
}

bool AVAudioPlayer::prepareToPlay() {
    ASSERT_MAIN_THREAD();
    if (output_) return true;
    auto output = AudioSession::sharedInstance().openOutput(renderer_->format());
    if (!output) {
        consoleLog("Cannot play " + url_.path() + ": " + output.error().localizedDescription);
        return false;
    }
    output_ = std::move(*output);
    return true;
}

bool AVAudioPlayer::play() {
    ASSERT_MAIN_THREAD();
    if (playing_) return true;
    if (!prepareToPlay() || !startOutput()) return false;
    playing_ = true;
    return true;
}

void AVAudioPlayer::pause() {
    ASSERT_MAIN_THREAD();
    if (!playing_) return;
    position_ = currentTime();
    output_->stop();
    playing_ = false;
}

void AVAudioPlayer::stop() {
    pause();
    output_.reset();
}

double AVAudioPlayer::currentTime() const {
    if (!playing_) return position_;
    const auto frames = static_cast<double>(output_->framesPlayed() - framesPlayedAtStart_);
    return std::min(duration_, position_ + frames * rate_ / renderer_->format().sampleRate);
}

void AVAudioPlayer::setCurrentTime(double seconds) {
    ASSERT_MAIN_THREAD();
    if (std::isnan(seconds)) return;
    seconds = std::clamp(seconds, 0.0, duration_);
    if (!playing_) {
        position_ = seconds;
        return;
    }
    output_->stop();
    position_ = seconds;
    playing_ = startOutput();
}

void AVAudioPlayer::setRate(float rate) {
    ASSERT_MAIN_THREAD();
    if (!enableRate || std::isnan(rate)) return;
    rate = std::clamp(rate, slowestRate, fastestRate);
    if (!playing_) {
        rate_ = rate;
        return;
    }
    position_ = currentTime();
    output_->stop();
    rate_ = rate;
    playing_ = startOutput();
}

bool AVAudioPlayer::startOutput() {
    // The output dropped whatever it held, so the sound starts over exactly where the player stands.
    if (auto restarted = renderer_->restart(position_, rate_); !restarted) {
        consoleLog("Cannot play " + url_.path() + ": " + restarted.error().localizedDescription);
        return false;
    }
    framesPlayedAtStart_ = output_->framesPlayed();
    const std::uint64_t run = ++run_;
    AudioFileRenderer* renderer = renderer_.get();
    std::weak_ptr<AVAudioPlayer> weakPlayer = weak_from_this();
    output_->start([renderer](std::int16_t* frames,
                              std::size_t maxFrames) { return renderer->render(frames, maxFrames); },
                   [weakPlayer, run](std::optional<Error> failure) {
                       DispatchQueue::main().async([weakPlayer, run, failure] {
                           if (auto player = weakPlayer.lock()) player->outputEnded(run, failure);
                       });
                   });
    return true;
}

void AVAudioPlayer::outputEnded(std::uint64_t run, const std::optional<Error>& failure) {
    if (run != run_ || !playing_) return;
    if (failure) {
        consoleLog(failure->localizedDescription);
        pause();
        AudioSession::sharedInstance().postRouteChange(AudioSessionRouteChangeReason::oldDeviceUnavailable);
        return;
    }
    const double reached = currentTime();
    output_->stop();
    playing_ = false;
    const auto delegateNow = delegate.lock();
    if (const auto& error = renderer_->error()) {
        position_ = reached;
        if (delegateNow) delegateNow->audioPlayerDecodeErrorDidOccur(*this, *error);
        return;
    }
    position_ = 0;
    if (delegateNow) delegateNow->audioPlayerDidFinishPlaying(*this, true);
}

void AVAudioPlayer::handleInterruption(const NSNotification& notification) {
    const auto type = notification.userInfo.find(AVAudioSessionInterruptionTypeKey);
    if (type != notification.userInfo.end() && type->is_number_unsigned() &&
        type->get<unsigned>() == static_cast<unsigned>(AudioSessionInterruptionType::began))
        pause();
}

#include "waveform/WaveformImageView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScreen.h"

WaveformImageView::WaveformImageView(CGRect frame)
    : UIImageView(frame, nullptr),
      configuration_(frame.size, UIColor::clearColor(),
                     Waveform::Style::gradient({UIColor::blackColor(), UIColor::grayColor()}), std::nullopt,
                     Waveform::Position::middle(), UIScreen::mainScreen().scale(), 0.95, false) {}

void WaveformImageView::setConfiguration(const Waveform::Configuration& configuration) {
    configuration_ = configuration;
    updateWaveform();
}

void WaveformImageView::setWaveformAudioURL(const std::optional<URL>& url) {
    const bool changed = url != waveformAudioURL_;
    waveformAudioURL_ = url;
    if (changed) updateWaveform();
}

void WaveformImageView::reset() {
    setWaveformAudioURL(std::nullopt);
    image = nullptr;
    lastRenderedSize_ = CGSize{};
}

void WaveformImageView::layoutSubviews() {
    UIImageView::layoutSubviews();
    if (bounds().size != lastRenderedSize_) updateWaveform();
}

void WaveformImageView::updateWaveform() {
    ASSERT_MAIN_THREAD();
    if (!waveformAudioURL_) {
        image = nullptr;
        return;
    }
    const CGSize size = bounds().size;
    if (size.width == 0 && size.height == 0) {
        image = nullptr;
        return;
    }
    lastRenderedSize_ = size;
    std::weak_ptr<WaveformImageView> weakSelf = sharedAs<WaveformImageView>();
    waveformImageDrawer->waveformImage(*waveformAudioURL_, configuration_.with({.size = size}),
                                       QualityOfService::userInteractive,
                                       [weakSelf](std::shared_ptr<UIImage> drawn) {
                                           DispatchQueue::main().async([weakSelf, drawn] {
                                               if (auto self = weakSelf.lock()) self->image = drawn;
                                           });
                                       });
}

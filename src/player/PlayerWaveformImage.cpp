#include "player/PlayerWaveformImage.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/CAShapeLayer.h"
#include "platform/uikit/UIScreen.h"

Waveform::Configuration playerWaveformConfiguration(CGSize size) {
    const Waveform::Style::StripeConfig stripes(UIColor::redColor(), 0.7, 4.0, CGLineCap::round);
    return Waveform::Configuration(size, UIColor::clearColor(), Waveform::Style::striped(stripes),
                                   std::nullopt, Waveform::Position::middle(), UIScreen::mainScreen().scale(),
                                   0.95, false);
}

void showPlayedPart(UIView& playbackWaveformView, double fractionPlayed) {
    const CGRect bounds = playbackWaveformView.bounds();
    auto mask = std::make_shared<CAShapeLayer>();
    mask->path.addRect(CGRectMake(0, 0, fractionPlayed * bounds.width(), bounds.height()));
    playbackWaveformView.layer().mask = mask;
}

void requestPlayerWaveformImage(WaveformImageDrawer& drawer, const URL& audioURL, CGSize size,
                                std::function<void(std::shared_ptr<UIImage> image)> show) {
    drawer.waveformImage(audioURL, playerWaveformConfiguration(size), QualityOfService::userInitiated,
                         [show = std::move(show)](std::shared_ptr<UIImage> image) {
                             if (!image) return;
                             DispatchQueue::main().async([show, image] { show(image); });
                         });
}

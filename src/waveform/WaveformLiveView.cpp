#include "waveform/WaveformLiveView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScreen.h"

WaveformLiveView::WaveformLiveView(CGRect frame) : WaveformLiveView(defaultConfiguration()) {
    setFrame(frame);
}

WaveformLiveView::WaveformLiveView(Waveform::Configuration configuration)
    : UIView(CGRectZero, layerClass()), configuration_(std::move(configuration)) {
    configureLayer();
}

const Waveform::Configuration& WaveformLiveView::defaultConfiguration() {
    static const Waveform::Configuration configuration(
        CGSize{0, 0}, UIColor::clearColor(),
        Waveform::Style::gradient({UIColor::blackColor(), UIColor::grayColor()}),
        Waveform::Dampening(0.125f, Waveform::Dampening::Sides::both, [](float x) { return x * x; }),
        Waveform::Position::middle(), UIScreen::mainScreen().scale(), 0.95, false);
    return configuration;
}

std::unique_ptr<CALayer> WaveformLiveView::layerClass() {
    return std::make_unique<WaveformLiveLayer>();
}

WaveformLiveLayer& WaveformLiveView::liveLayer() {
    return static_cast<WaveformLiveLayer&>(layer());
}

void WaveformLiveView::configureLayer() {
    WaveformLiveLayer& layer = liveLayer();
    layer.configuration = configuration_;
    layer.contentsScale = configuration_.scale();
    layer.shouldDrawSilencePadding = shouldDrawSilencePadding_;
    layer.waveformDrawer->setShouldDrawSilencePadding(shouldDrawSilencePadding_);
    layer.setNeedsDisplay();
}

void WaveformLiveView::setShouldDrawSilencePadding(bool padding) {
    ASSERT_MAIN_THREAD();
    shouldDrawSilencePadding_ = padding;
    liveLayer().shouldDrawSilencePadding = padding;
    liveLayer().waveformDrawer->setShouldDrawSilencePadding(padding);
    liveLayer().setNeedsDisplay();
}

void WaveformLiveView::setConfiguration(const Waveform::Configuration& configuration) {
    ASSERT_MAIN_THREAD();
    configuration_ = configuration;
    liveLayer().configuration = configuration;
    liveLayer().contentsScale = configuration.scale();
}

std::vector<float> WaveformLiveView::samples() const {
    return static_cast<const WaveformLiveLayer&>(layer()).samples;
}

void WaveformLiveView::add(float sample) {
    add(std::vector<float>{sample});
}

void WaveformLiveView::add(const std::vector<float>& samples) {
    if (isPaused_) return;
    liveLayer().add(samples);
}

void WaveformLiveView::reset() {
    liveLayer().lastNewSampleCount = 0;
    liveLayer().samples.clear();
}

// The content is redrawn whenever the bounds change size.
void WaveformLiveView::layoutSubviews() {
    UIView::layoutSubviews();
    if (bounds().size == drawnSize_) return;
    drawnSize_ = bounds().size;
    liveLayer().setNeedsDisplay();
}

#include "waveform/WaveformLiveLayer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/UIGraphics.h"
#include "waveform/WaveformLiveView.h"

#include <cmath>

WaveformLiveLayer::WaveformLiveLayer() : configuration(WaveformLiveView::defaultConfiguration()) {
    contentsScale = configuration.scale();
    drawsAsynchronously = true;
}

WaveformLiveLayer::WaveformLiveLayer(const CALayer& layer) : WaveformLiveLayer() {
    if (const auto* other = dynamic_cast<const WaveformLiveLayer*>(&layer)) {
        samples = other->samples;
        lastNewSampleCount = other->lastNewSampleCount;
        configuration = other->configuration;
        shouldDrawSilencePadding = other->shouldDrawSilencePadding;
    }
}

std::size_t WaveformLiveLayer::capacity() const {
    const double columns = std::floor(bounds().width() * configuration.scale());
    return std::isfinite(columns) && columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

void WaveformLiveLayer::add(const std::vector<float>& newSamples) {
    ASSERT_MAIN_THREAD();
    if (newSamples.empty()) return;
    lastNewSampleCount = static_cast<int>(newSamples.size());
    for (float sample : newSamples) {
        const std::size_t currentCapacity = capacity();
        if (samples.size() < currentCapacity) {
            samples.push_back(sample);
        } else if (currentCapacity > 0) {
            const std::size_t position =
                writeIndex < samples.size() ? writeIndex : writeIndex % samples.size();
            samples[position] = sample;
            writeIndex = (position + 1) % currentCapacity;
        }
    }
    const double now = RunLoop::main().now();
    if (now - lastDrawTime >= minDrawInterval) {
        lastDrawTime = now;
        setNeedsDisplay();
    }
}

void WaveformLiveLayer::drawInContext(CGContext& context) {
    CADrawingLayer::drawInContext(context);
    UIGraphicsPushContext(context);
    waveformDrawer->draw(samples, lastNewSampleCount, context, configuration.with({.size = bounds().size}));
    UIGraphicsPopContext();
}

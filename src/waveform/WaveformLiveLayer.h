#pragma once

#include "platform/graphics/CADrawingLayer.h"
#include "waveform/WaveformConfiguration.h"
#include "waveform/WaveformImageDrawer.h"

#include <memory>
#include <vector>

// The layer behind the live waveform: holds one value per pixel column of its width in a ring buffer and
// draws them through its drawer, asking for a redraw at most once every 0.05 s of the media clock (the
// main run loop's clock) however fast values arrive.
//
// Buffer states: empty → filling (values appended) → full (each value replaces the oldest, at
// writeIndex). Capacity is width × scale, computed afresh for every value; at capacity 0 values are
// dropped, and a write position beyond a refilled, narrower buffer wraps within it.
//
// Protocol: main thread only.
class WaveformLiveLayer : public CADrawingLayer {
  public:
    WaveformLiveLayer();
    // The copy made for presentation: the values, last batch size, configuration and padding flag of
    // another live layer, with a drawer of its own and the write position at 0.
    explicit WaveformLiveLayer(const CALayer& layer);

    static constexpr double minDrawInterval = 0.05;

    std::vector<float> samples;
    double lastDrawTime = 0;
    int lastNewSampleCount = 0;
    Waveform::Configuration configuration;
    bool shouldDrawSilencePadding = false;
    const std::shared_ptr<WaveformImageDrawer> waveformDrawer = std::make_shared<WaveformImageDrawer>();
    std::size_t writeIndex = 0;

    void add(const std::vector<float>& newSamples);
    void drawInContext(CGContext& context) override;

  private:
    std::size_t capacity() const;
};

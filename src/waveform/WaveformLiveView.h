#pragma once

#include "platform/uikit/UIView.h"
#include "waveform/WaveformConfiguration.h"
#include "waveform/WaveformLiveLayer.h"

#include <memory>
#include <vector>

// The live waveform of the recording screen: a thin view over its WaveformLiveLayer, which keeps one
// value per pixel column and redraws at most once every 0.05 s.
//
// Protocol: main thread only. Made with std::make_shared, like every view.
class WaveformLiveView : public UIView {
  public:
    explicit WaveformLiveView(CGRect frame = CGRectZero);
    explicit WaveformLiveView(Waveform::Configuration configuration);

    // Built once, at first use, with the main screen's scale then: clear background, a gradient of black
    // then gray, a fade over 0.125 of both sides easing x × x, centred, 0.95 of the height, no antialiasing.
    static const Waveform::Configuration& defaultConfiguration();
    // The view's own kind of layer: a WaveformLiveLayer.
    static std::unique_ptr<CALayer> layerClass();

    bool shouldDrawSilencePadding() const { return shouldDrawSilencePadding_; }
    // Redraws at once.
    void setShouldDrawSilencePadding(bool padding);
    const Waveform::Configuration& configuration() const { return configuration_; }
    // Shows at the next redraw; the size is ignored (the layer draws with its bounds).
    void setConfiguration(const Waveform::Configuration& configuration);
    // The values in storage order.
    std::vector<float> samples() const;

    void configureLayer();
    void add(float sample);
    void add(const std::vector<float>& samples);
    // Empties the values without moving the write position or redrawing: the old picture stays until the
    // next redraw.
    void reset();
    void pauseRecording() { isPaused_ = true; }
    void resumeRecording() { isPaused_ = false; }

    WaveformLiveLayer& liveLayer();
    void layoutSubviews() override;

  private:
    bool shouldDrawSilencePadding_ = false;
    Waveform::Configuration configuration_;
    bool isPaused_ = false;
    CGSize drawnSize_;
};

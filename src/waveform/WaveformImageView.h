#pragma once

#include "platform/foundation/URL.h"
#include "platform/uikit/UIImageView.h"
#include "waveform/WaveformConfiguration.h"
#include "waveform/WaveformImageDrawer.h"

#include <memory>
#include <optional>

// An image view that shows the waveform of one audio file fitted to its own size: whenever the file, the
// configuration or the view's size changes, it analyses the file again and draws a new image.
//
// Protocol: main thread only; made with std::make_shared. Requests are neither cancelled nor ordered:
// each result replaces the image when it arrives, on the main queue, while the view exists.
class WaveformImageView : public UIImageView {
  public:
    explicit WaveformImageView(CGRect frame = CGRectZero);

    const std::shared_ptr<WaveformImageDrawer> waveformImageDrawer = std::make_shared<WaveformImageDrawer>();
    CGSize lastRenderedSize() const { return lastRenderedSize_; }

    const Waveform::Configuration& configuration() const { return configuration_; }
    // Renders again, even when the configuration is equal to the old one.
    void setConfiguration(const Waveform::Configuration& configuration);
    const std::optional<URL>& waveformAudioURL() const { return waveformAudioURL_; }
    // Renders again when the URL differs from the old one.
    void setWaveformAudioURL(const std::optional<URL>& url);
    void reset();

    void layoutSubviews() override;

  private:
    void updateWaveform();

    CGSize lastRenderedSize_;
    Waveform::Configuration configuration_;
    std::optional<URL> waveformAudioURL_;
};

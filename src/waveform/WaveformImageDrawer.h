#pragma once

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIImage.h"
#include "waveform/WaveformConfiguration.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Draws waveform values (0 full scale, drawn longest ... 1 silence, drawn as a one-pixel tick) as
// vertical lines, one value per pixel column: into a new image, or into a given context (the live
// waveform). Keeps, between drawings, the dampening factors for the last value count and the phase of
// live stripes.
//
// Protocol: any thread; drawings on one drawer take turns, since requests of one image view can finish on
// several analysis threads at once. The file-to-image road keeps the drawer alive until its completion
// has run when the drawer is held by a shared_ptr (otherwise it draws with a copy of it).
class WaveformImageDrawer : public std::enable_shared_from_this<WaveformImageDrawer> {
  public:
    using ImageCompletion = std::function<void(std::shared_ptr<UIImage> image)>;

    WaveformImageDrawer() = default;
    WaveformImageDrawer(const WaveformImageDrawer& other);

    // In live drawing, fill the width not yet covered by values with silence.
    bool shouldDrawSilencePadding() const;
    void setShouldDrawSilencePadding(bool padding);

    // Exactly width × scale values (at least one) give an image; any other count gives none and the
    // console line "ERROR: samples: COUNT != WIDTH * SCALE".
    std::shared_ptr<UIImage> waveformImage(const std::vector<float>& samples,
                                           const Waveform::Configuration& configuration);

    // Analyses the file into width × scale values and draws them. The completion gets no image when the
    // file cannot be analysed: at once, on the calling thread, when it cannot even be opened; otherwise
    // on the analysis queue (never the main queue).
    void waveformImage(const URL& audioAssetURL, const Waveform::Configuration& configuration,
                       QualityOfService qos, ImageCompletion completionHandler);

    // Live drawing: the last width × scale values in storage order (padded with silence when asked),
    // dampened, over the background. newSampleCount is the size of the latest batch; it moves the stripes.
    void draw(const std::vector<float>& samples, int newSampleCount, CGContext& context,
              const Waveform::Configuration& configuration);

  private:
    void updateDampeningCache(std::size_t count, const Waveform::Configuration& configuration);
    void applyDampening(std::vector<float>& samples, const Waveform::Configuration& configuration);
    void drawWaveform(const std::vector<float>& samples, CGContext& context,
                      const Waveform::Configuration& configuration);

    mutable std::mutex mutex_;
    bool shouldDrawSilencePadding_ = false;
    std::vector<float> dampeningCache_;
    std::size_t cachedCount_ = 0;
    long lastOffset_ = 0;
};

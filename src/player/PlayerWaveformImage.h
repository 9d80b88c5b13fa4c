#pragma once

#include "platform/foundation/URL.h"
#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"
#include "waveform/WaveformConfiguration.h"
#include "waveform/WaveformImageDrawer.h"

#include <functional>
#include <memory>

// The waveform both players show: red stripes 0.7 points wide every 4 points, round caps, centred, no
// dampening, 95 % of the height, at the main screen's scale, on a clear background.
Waveform::Configuration playerWaveformConfiguration(CGSize size);

// Masks the played waveform (which lies over the whole one) to the fraction played from the left: a new
// mask layer, the rectangle of that part of the view's bounds.
void showPlayedPart(UIView& playbackWaveformView, double fractionPlayed);

// Analyses the file at user-initiated quality of service and draws its waveform at that size, one value per
// pixel column. An image is handed to show on the main queue; no image (a file that cannot be analysed)
// calls nothing.
void requestPlayerWaveformImage(WaveformImageDrawer& drawer, const URL& audioURL, CGSize size,
                                std::function<void(std::shared_ptr<UIImage> image)> show);

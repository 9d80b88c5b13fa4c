#pragma once

#include "platform/uikit/UIView.h"

// The system's volume slider and audio-route button. This machine sets its volume and output outside the
// application, so the view draws nothing of its own; it keeps which of the two it would show.
class MPVolumeView : public UIView {
  public:
    using UIView::UIView;
    bool showsVolumeSlider = true;
    bool showsRouteButton = true;
};

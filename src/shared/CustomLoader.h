#pragma once

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <memory>

// The parts of a loading overlay: a dimmed background, a spinner and a caption. It has no behaviour of its
// own; a screen that wants the overlay makes and lays out the three views.
class CustomLoader {
  public:
    std::shared_ptr<UIView> backgroundView;
    std::shared_ptr<UIActivityIndicatorView> spinner;
    std::shared_ptr<UILabel> label;
};

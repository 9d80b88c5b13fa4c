#pragma once

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <memory>

// A loading overlay's parts; it has no behaviour of its own.
class CustomLoader {
  public:
    std::shared_ptr<UIView> backgroundView;
    std::shared_ptr<UIActivityIndicatorView> spinner;
    std::shared_ptr<UILabel> label;
};

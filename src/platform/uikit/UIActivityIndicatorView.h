#pragma once

#include "platform/uikit/UIView.h"

enum class UIActivityIndicatorViewStyle { medium, large };

// A spinner: it runs or it does not; by default it hides while stopped.
class UIActivityIndicatorView : public UIView {
  public:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::medium)
        : style(style) {}
    UIActivityIndicatorViewStyle style;
    bool hidesWhenStopped = true;
    std::optional<UIColor> color;
    void startAnimating() {
        animating_ = true;
        if (hidesWhenStopped) hidden = false;
    }
    void stopAnimating() {
        animating_ = false;
        if (hidesWhenStopped) hidden = true;
    }
    bool isAnimating() const { return animating_; }

  private:
    bool animating_ = false;
};

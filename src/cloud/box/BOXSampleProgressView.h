#pragma once

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIView.h"

#include <memory>

// A white strip with a caption ("API Operation Progress") over a progress bar, laid over the older Box
// screens' lists while a download runs.
class BOXSampleProgressView : public UIView {
  public:
    using UIView::UIView;
    // White, with the caption and then the bar as subviews.
    static std::shared_ptr<BOXSampleProgressView> initWithFrame(CGRect frame);

    // Made on first use: centred system font 12 at x 0, y 4, the view's width, 16 high.
    std::shared_ptr<UILabel> label();
    // Made on first use: 250 by 20.
    std::shared_ptr<UIProgressView> progressView();

    // The bar's centre is the view's centre, 5 points lower.
    void layoutSubviews() override;

  private:
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UIProgressView> progressView_;
};

#pragma once

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <vector>

// The onboarding's page dots: a centred row of small pills, the current one wider and in the active
// colour. Setting numberOfPages or currentPage changes nothing by itself; the owner then calls
// setupIndicators (new dots) or updateIndicators (colours and widths). It tells assistive technology (and
// the device) which page is current.
//
// Main thread only.
class CustomPageControl : public UIView {
  public:
    // initWithFrame:
    explicit CustomPageControl(CGRect frame = CGRectZero);

    int numberOfPages = 0;
    int currentPage = 0;
    UIColor activeColor = UIColor::whiteColor();
    UIColor inactiveColor = UIColor::colorWithWhite(1, 0.4);
    std::vector<std::shared_ptr<UIView>> indicators;
    std::vector<std::shared_ptr<NSLayoutConstraint>> widthConstraints;
    std::shared_ptr<UIStackView> stackView;

    virtual void setupStackView();
    virtual void setupIndicators();
    virtual void updateIndicators();

    // Frames stand in for the constraints: the row is centred, each dot as wide as its constraint.
    void layoutSubviews() override;

  private:
    std::vector<std::shared_ptr<NSLayoutConstraint>> heightConstraints_;
};

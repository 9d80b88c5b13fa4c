#pragma once

#include "platform/uikit/UIControl.h"

#include <algorithm>

// Dots for the pages of a paged view; one is current.
class UIPageControl : public UIControl {
  public:
    using UIControl::UIControl;
    int numberOfPages = 0;
    int currentPage() const { return std::clamp(currentPage_, 0, std::max(0, numberOfPages - 1)); }
    void setCurrentPage(int page) { currentPage_ = page; }
    bool hidesForSinglePage = false;
    std::optional<UIColor> pageIndicatorTintColor;
    std::optional<UIColor> currentPageIndicatorTintColor;

  private:
    int currentPage_ = 0;
};

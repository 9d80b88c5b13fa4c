#pragma once

#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UIView.h"

#include <memory>

// A view whose content can be larger than itself. Nothing scrolls by itself; the offset is a property.
class UIScrollView : public UIView {
  public:
    using UIView::UIView;
    CGSize contentSize;
    CGPoint contentOffset;
    UIEdgeInsets contentInset;
    bool showsVerticalScrollIndicator = true;
    bool showsHorizontalScrollIndicator = true;
    bool scrollEnabled = true;
    bool pagingEnabled = false;
    bool bounces = true;
    std::shared_ptr<UIRefreshControl> refreshControl;
    void setContentOffset(CGPoint offset, bool /*animated*/ = false) { contentOffset = offset; }
};

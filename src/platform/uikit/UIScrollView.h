#pragma once

#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UIScrollViewDelegate.h"
#include "platform/uikit/UIView.h"

#include <memory>

// A view whose content can be larger than itself; the content offset is the point of the content shown at
// the view's top left. Nothing scrolls by itself: code sets the offset, and the device's touches swipe it.
//
// Paging: with pagingEnabled the content is a row of pages the width of the bounds (a column of pages the
// height of the bounds when the content is not wider than the view), and a swipe always comes to rest on
// a page. swipeToPage() is what a person's swipe does: the delegate hears scrollViewWillBeginDragging, then
// scrollViewDidScroll, scrollViewDidEndDragging (decelerating) and scrollViewDidEndDecelerating.
class UIScrollView : public UIView {
  public:
    using UIView::UIView;
    CGSize contentSize;
    UIEdgeInsets contentInset;
    bool showsVerticalScrollIndicator = true;
    bool showsHorizontalScrollIndicator = true;
    bool scrollEnabled = true;
    bool pagingEnabled = false;
    bool bounces = true;
    std::shared_ptr<UIRefreshControl> refreshControl;

    CGPoint contentOffset() const { return contentOffset_; }
    // Moves the content at once and tells the delegate (scrollViewDidScroll) when the offset changed.
    void setContentOffset(CGPoint offset, bool animated = false);
    // The part of the content on show: the content offset with the size of the bounds.
    CGRect visibleRect() const { return CGRect{contentOffset_, bounds().size}; }

    bool pagesHorizontally();
    // At least 1. For any scroll view; meaningful for paging ones.
    int numberOfPages();
    // 0 for the first page.
    int currentPage();
    // A person's swipe, settling on that page (clamped to the pages there are).
    void swipeToPage(int page);

  protected:
    // The object that hears the scrolling; tables and collection views answer with their own delegate.
    virtual std::shared_ptr<UIScrollViewDelegate> scrollViewDelegate() const { return nullptr; }
    // Views that work out their content size from their items (collection views) do it here.
    virtual void updateContentSize() {}

  private:
    CGPoint contentOffset_;
};

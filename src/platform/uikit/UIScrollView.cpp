#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>

void UIScrollView::setContentOffset(CGPoint offset, bool /*animated*/) {
    if (offset == contentOffset_) return;
    contentOffset_ = offset;
    setNeedsLayout();
    auto keep = shared_from_this();
    if (auto watcher = scrollViewDelegate()) watcher->scrollViewDidScroll(*this);
}

bool UIScrollView::pagesHorizontally() {
    updateContentSize();
    return contentSize.width > bounds().width();
}

int UIScrollView::numberOfPages() {
    const bool horizontal = pagesHorizontally();
    const CGFloat page = horizontal ? bounds().width() : bounds().height();
    const CGFloat content = horizontal ? contentSize.width : contentSize.height;
    if (!(page > 0) || !(content > page)) return 1;
    return static_cast<int>(std::ceil(content / page - 1e-9));
}

int UIScrollView::currentPage() {
    const bool horizontal = pagesHorizontally();
    const CGFloat page = horizontal ? bounds().width() : bounds().height();
    if (!(page > 0)) return 0;
    const CGFloat offset = horizontal ? contentOffset_.x : contentOffset_.y;
    return std::clamp(static_cast<int>(std::lround(offset / page)), 0, numberOfPages() - 1);
}

void UIScrollView::swipeToPage(int page) {
    auto keep = shared_from_this();
    const bool horizontal = pagesHorizontally();
    page = std::clamp(page, 0, numberOfPages() - 1);
    auto watcher = scrollViewDelegate();
    if (watcher) watcher->scrollViewWillBeginDragging(*this);
    const CGPoint offset = horizontal ? CGPoint{page * bounds().width(), contentOffset_.y}
                                      : CGPoint{contentOffset_.x, page * bounds().height()};
    setContentOffset(offset);
    if (watcher) {
        watcher->scrollViewDidEndDragging(*this, true);
        watcher->scrollViewDidEndDecelerating(*this);
    }
}

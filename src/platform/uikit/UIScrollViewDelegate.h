#pragma once

class UIScrollView;

// What a scroll view tells the object that follows its scrolling (table and collection view delegates
// are such objects too). Every method has a default.
class UIScrollViewDelegate {
  public:
    virtual ~UIScrollViewDelegate() = default;
    // The content offset changed, by a finger or by code.
    virtual void scrollViewDidScroll(UIScrollView&) {}
    virtual void scrollViewWillBeginDragging(UIScrollView&) {}
    virtual void scrollViewDidEndDragging(UIScrollView&, bool /*willDecelerate*/) {}
    // The content came to rest after a finger let go of it moving (a paging view: on its new page).
    virtual void scrollViewDidEndDecelerating(UIScrollView&) {}
};

#pragma once

#include "device/ScreenElements.h"
#include "platform/foundation/Result.h"
#include "platform/uikit/UIContextualAction.h"
#include "platform/uikit/UIMenu.h"

#include <memory>
#include <string>
#include <vector>

// What a finger does on the key window's top screen. Each touch answers with an error text when there
// is nothing to touch. A tap on an item with a menu opens the menu, a swipe on a row shows its actions;
// either stays open until the next touch, and menu() chooses from it. While an alert is on top only the
// alert's buttons can be touched.
//
// Main thread only.
class TouchInput {
  public:
    // By accessibility identifier, else accessibility label, else shown title or text.
    Result<void> tap(const std::string& key);
    // Text fields and search bars take the text; sliders a number; segmented controls a segment title.
    Result<void> type(const std::string& key, const std::string& text);
    // A row out of the table's window is scrolled into view first.
    Result<void> tapRow(int section, int row);
    Result<void> swipeRow(int section, int row);
    // Moves the first table on screen by the height of its frame.
    enum class ScrollDirection { up, down };
    Result<void> scroll(ScrollDirection direction);
    Result<void> tapAlertButton(const std::string& title);
    Result<void> chooseMenuItem(const std::string& title);
    // On a pushed (or presented navigation) screen: the left bar item when there is one, else the system
    // back button. A root screen has no back.
    Result<void> back();

    // The menu or swipe actions open now.
    const std::shared_ptr<UIMenu>& openMenu() const { return openMenu_; }
    const std::vector<std::shared_ptr<UIContextualAction>>& openSwipeActions() const { return swipeActions_; }

  private:
    Result<void> touch(const ScreenElement& element);
    Result<void> touchView(const std::shared_ptr<UIView>& view);
    bool alertOnTop() const;
    void closeOverlays();

    std::shared_ptr<UIMenu> openMenu_;
    std::vector<std::shared_ptr<UIContextualAction>> swipeActions_;
    std::shared_ptr<UIView> swipedCell_;
};

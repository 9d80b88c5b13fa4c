#pragma once

#include "device/ScreenElements.h"
#include "platform/foundation/Result.h"
#include "platform/uikit/UIContextualAction.h"
#include "platform/uikit/UIMenu.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UITextField.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What a finger does on the front window's top screen (ScreenElements::frontWindow). Each touch answers with
// an error text when there is nothing to touch. A tap on an item with a menu opens the menu, a swipe on a row
// shows its actions; either stays open until the next touch, and menu() chooses from it. While an alert is on
// top only the alert's buttons can be touched. A menu or swipe actions belong to the window they were opened
// in: while another window is in front (the passcode lock) they answer nothing and show nowhere, and the
// next touch closes them.
//
// Main thread only.
class TouchInput {
  public:
    // By accessibility identifier, else accessibility label, else shown title or text, else a segment's
    // title.
    Result<void> tap(const std::string& key);
    // Text fields and search bars take the text; sliders a number (as slide()); segmented controls a
    // segment title.
    Result<void> type(const std::string& key, const std::string& text);
    // Whether what is typed at key is shown as stars where it is echoed and named. It is, unless typing
    // there lands on screen now where the text is shown (a text field that shows its text, a search bar,
    // a slider, a segmented control) and key never named a field that shows stars (a password) on any
    // screen this device has shown: a password typed at a form that has closed, at a misspelled name or
    // at a screen that moved on is not shown in clear either.
    bool hidesTyping(const std::string& key);
    // Remembers the names (identifier, label, placeholder) of the fields that show stars in the front
    // window now, the alert on top's among them; hidesTyping does too.
    void noteSecureFields();
    // The Return key in a text field of the screen or of the alert on top (found by identifier,
    // label or placeholder): its delegate is asked, then editing ends.
    Result<void> pressReturn(const std::string& key);
    // A finger drags a slider to a value (a finite number, clamped to the slider's range); it sends the
    // value-changed event.
    Result<void> slide(const std::string& key, const std::string& value);
    // Pulls the content of a scroll view down until its refresh control starts refreshing and sends the
    // value-changed event: the named one, else the screen's first visible scroll view with a refresh
    // control. Refused while it is refreshing already.
    Result<void> pullToRefresh(const std::optional<std::string>& key);
    // The search bar's Cancel button: the search ends, its text is emptied, and the updater hears it.
    Result<void> cancelSearch();
    // The Cancel button of work on show: the alert on top's cancel button, else a button called Cancel
    // (a progress display's).
    Result<void> cancelWork();
    // Swipes a paging scroll view (a collection view, say) to the next or previous page, or to page
    // number N (1 for the first): the named one, else the screen's first visible paging scroll view.
    enum class PageStep { next, previous, number };
    Result<void> page(PageStep step, int number, const std::optional<std::string>& key);
    // A row out of the table's window is scrolled into view first.
    Result<void> tapRow(int section, int row);
    Result<void> swipeRow(int section, int row);
    // Moves the first table on screen by the height of its frame.
    enum class ScrollDirection { up, down };
    Result<void> scroll(ScrollDirection direction);
    Result<void> tapAlertButton(const std::string& title);
    // An item of the open menu or swipe actions; a title that is none of them leaves them open.
    Result<void> chooseMenuItem(const std::string& title);
    // On a pushed (or presented navigation) screen: the left bar item when there is one, else the system
    // back button; the root of a presented sheet without a left item is swiped down. A root screen of the
    // window has no back.
    Result<void> back();

    // The menu or swipe actions open now in the front window; none while another window is in front of
    // the one they were opened in.
    std::shared_ptr<UIMenu> openMenu() const;
    std::vector<std::shared_ptr<UIContextualAction>> openSwipeActions() const;

  private:
    Result<void> touch(const ScreenElement& element);
    // The segment of that title in a segmented control on screen, chosen as a finger taps it.
    Result<void> tapSegment(const std::string& title);
    // The text field called key: in the alert on top, else on the screen.
    Result<std::shared_ptr<UITextField>> textField(const std::string& key);
    // Where typing at key lands: a text field of the alert on top, else what is called key on the screen.
    Result<std::shared_ptr<UIView>> typingTarget(const std::string& key);
    Result<void> slideTo(UISlider& slider, const std::string& value);
    // The scroll view called key, else the screen's first visible one that passes test.
    Result<std::shared_ptr<UIScrollView>> scrollView(const std::optional<std::string>& key,
                                                     const std::function<bool(UIScrollView&)>& test,
                                                     const std::string& noneText);
    Result<void> touchView(const std::shared_ptr<UIView>& view);
    bool alertOnTop() const;
    void closeOverlays();
    // Remembers the front window as the one the menu or swipe actions just opened belong to.
    void openedInFrontWindow();
    // Whether the menu or swipe actions belong to the window in front now.
    bool overlaysInFront() const;

    std::shared_ptr<UIMenu> openMenu_;
    std::vector<std::shared_ptr<UIContextualAction>> swipeActions_;
    std::shared_ptr<UIView> swipedCell_;
    std::weak_ptr<UIWindow> overlaysWindow_;
    std::set<std::string> secureFieldNames_;
};

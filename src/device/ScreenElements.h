#pragma once

#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Something on screen a finger can reach: a bar item, the system back button, the search bar, or a view.
struct ScreenElement {
    enum class Kind { barItem, backButton, searchBar, view };
    Kind kind = Kind::view;
    std::shared_ptr<UIBarButtonItem> item;
    std::shared_ptr<UIView> view;
    std::string identifier; // accessibility identifier
    std::string label;      // accessibility label
    std::string text;       // what it shows: title, text, placeholder
};

// What a window shows now (the front window unless another is named): the presented chain from its root,
// the screen whose content is visible (the top of a navigation controller), an alert on top, views laid
// over its screens, and the reachable elements of the front window's screen.
class ScreenElements {
  public:
    // The highest shown window: the one a finger reaches. It is the key window unless a window above it
    // is shown without being made key (the passcode lock).
    static std::shared_ptr<UIWindow> frontWindow();
    // The last controller of the presented chain from the window's root.
    static std::shared_ptr<UIViewController>
    topPresented(const std::shared_ptr<UIWindow>& window = frontWindow());
    // The controller whose content is visible: the last of the chain that is not an alert, or the top of
    // it when it is a navigation controller.
    static std::shared_ptr<UIViewController>
    screenController(const std::shared_ptr<UIWindow>& window = frontWindow());
    // The alert controller on top, when the chain ends in one.
    static std::shared_ptr<UIAlertController>
    alertController(const std::shared_ptr<UIWindow>& window = frontWindow());
    // Views added to the window itself, above its screens (a progress display, say), back to front.
    static std::vector<std::shared_ptr<UIView>> overlays(const std::shared_ptr<UIWindow>& window);
    // The newest older alert view on show; none while a window above the alert level (the passcode lock)
    // covers it.
    static std::shared_ptr<UIAlertView> alertView();

    // Bar items (left, back, right), the search bar, then the visible views depth first (the cells of a
    // table or collection view with their accessory views, not the views behind an alert's buttons), then
    // the visible views laid over the front window's screens.
    static std::vector<ScreenElement> elements();
    // By accessibility identifier, else accessibility label, else shown text; the first one wins. When
    // nothing in view matches, the first table is scrolled through from its top and left where the
    // element shows (or where it was, when it never does).
    static std::optional<ScreenElement> find(const std::string& key);
    // The first visible table, or collection view, of the screen.
    static std::shared_ptr<UITableView> firstTable();
    static std::shared_ptr<UICollectionView> firstCollection();
    // The first visible scroll view of the screen (tables and collection views included) that passes test.
    static std::shared_ptr<UIScrollView> firstScrollView(const std::function<bool(UIScrollView&)>& test);

    // What a picture on a button without a title or label says to a person ("back_nav" is "Back"); the
    // picture's name for those the device does not know.
    static std::string pictureLabel(const UIImage& image);

    // Depth-first walk over visible views below root (root included): not hidden, not transparent, and not
    // parked wholly outside a superview that is not a scroll view; visit returns false to skip the
    // view's children.
    static void walkVisible(const std::shared_ptr<UIView>& root,
                            const std::function<bool(const std::shared_ptr<UIView>&)>& visit);

  private:
    template <class View> static std::shared_ptr<View> firstVisible(const std::function<bool(View&)>& test) {
        std::shared_ptr<View> found;
        auto screen = screenController();
        if (!screen) return nullptr;
        walkVisible(screen->view(), [&](const std::shared_ptr<UIView>& view) {
            if (found) return false;
            auto candidate = std::dynamic_pointer_cast<View>(view);
            if (candidate && test(*candidate)) found = candidate;
            return !found;
        });
        return found;
    }
};

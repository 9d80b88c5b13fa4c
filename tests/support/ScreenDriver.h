#pragma once

#include "device/ScreenPrinter.h"
#include "device/TouchInput.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

// Drives screens in a test the way the device does: shows a controller in a fresh key window, finds views
// by accessibility identifier or label, taps, types, answers alerts and menus, and reads the screen as
// the device prints it. Every touch runs the main-queue work it queued before it returns.
//
// The application object is reset when the driver is made and when it ends, so tests do not see each
// other's windows.
class ScreenDriver {
  public:
    ScreenDriver();
    ~ScreenDriver();
    ScreenDriver(const ScreenDriver&) = delete;
    ScreenDriver& operator=(const ScreenDriver&) = delete;

    // The controller becomes the root of a new key window (wrapped in a navigation controller when
    // asked); returns the window.
    enum class Wrapping { none, navigationController };
    std::shared_ptr<UIWindow> show(const std::shared_ptr<UIViewController>& root,
                                   Wrapping wrapping = Wrapping::none);

    // A visible view of the top screen by identifier, else label, else shown text; none when absent.
    std::shared_ptr<UIView> find(const std::string& key) const;
    template <class View> std::shared_ptr<View> find(const std::string& key) const {
        return std::dynamic_pointer_cast<View>(find(key));
    }

    testing::AssertionResult tap(const std::string& key);
    testing::AssertionResult type(const std::string& key, const std::string& text);
    testing::AssertionResult tapRow(int section, int row);
    testing::AssertionResult swipeRow(int section, int row);
    testing::AssertionResult tapAlertButton(const std::string& title);
    testing::AssertionResult chooseMenuItem(const std::string& title);
    testing::AssertionResult back();
    testing::AssertionResult scroll(TouchInput::ScrollDirection direction);

    // A row's cell as a person reads it: the table is scrolled to show the row first. None for a row
    // that does not exist.
    std::shared_ptr<UITableViewCell> readRow(UITableView& table, const IndexPath& indexPath);
    testing::AssertionResult pressReturn(const std::string& key);
    testing::AssertionResult slide(const std::string& key, const std::string& value);
    testing::AssertionResult pullToRefresh(const std::optional<std::string>& key = std::nullopt);
    testing::AssertionResult cancelSearch();
    testing::AssertionResult page(TouchInput::PageStep step, int number = 0,
                                  const std::optional<std::string>& key = std::nullopt);

    // The alert controller on top of the key window's screens; none when there is none.
    std::shared_ptr<UIAlertController> alert() const;
    // The screen as the device prints it.
    std::string screenText();
    // Runs the work queued on the main queue (and what it queues in turn) that is due now.
    void settle();

  private:
    testing::AssertionResult settled(const Result<void>& outcome);
    TouchInput touches_;
    ScreenPrinter printer_{touches_};
    std::shared_ptr<UIWindow> window_;
};

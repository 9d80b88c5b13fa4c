#pragma once

#include "platform/uikit/UIControl.h"

#include <string>

// Pull-to-refresh of a scroll view. A person's pull is beginRefreshing() followed by the value-changed
// event; the owner calls endRefreshing() when done.
class UIRefreshControl : public UIControl {
  public:
    using UIControl::UIControl;
    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing() { refreshing_ = true; }
    void endRefreshing() { refreshing_ = false; }
    std::string attributedTitle;

  private:
    bool refreshing_ = false;
};

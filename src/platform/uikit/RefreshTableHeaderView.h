#pragma once

#include "platform/foundation/Data.h"
#include "platform/uikit/UIRefreshControl.h"

#include <memory>

class RefreshTableHeaderView;

// What the pull-to-refresh header asks of the screen that owns it.
class RefreshTableHeaderDelegate {
  public:
    virtual ~RefreshTableHeaderDelegate() = default;
    virtual bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& view) = 0;
    virtual Date refreshTableHeaderDataSourceLastUpdated(RefreshTableHeaderView& view) = 0;
};

// A pull-to-refresh header above a table: a pull sends the value-changed event (the owner adds its
// target), unless the owner reports that it is loading; the owner closes the header when loading has
// finished. Main thread only.
class RefreshTableHeaderView : public UIRefreshControl {
  public:
    using UIRefreshControl::UIRefreshControl;
    std::weak_ptr<RefreshTableHeaderDelegate> delegate;

    // Closes the header and notes when the data was last updated.
    void refreshScrollViewDataSourceDidFinishedLoading() {
        endRefreshing();
        if (auto owner = delegate.lock()) lastUpdated = owner->refreshTableHeaderDataSourceLastUpdated(*this);
    }
    Date lastUpdated{};
};

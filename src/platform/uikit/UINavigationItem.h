#pragma once

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>
#include <vector>

class UISearchController;

enum class UINavigationItemLargeTitleDisplayMode { automatic, always, never };

// What a screen shows in the navigation bar while it is on top: title, items, search.
class UINavigationItem {
  public:
    std::string title;
    std::string prompt;
    std::shared_ptr<UIView> titleView;
    std::vector<std::shared_ptr<UIBarButtonItem>> leftBarButtonItems;
    std::vector<std::shared_ptr<UIBarButtonItem>> rightBarButtonItems;
    std::shared_ptr<UIBarButtonItem> backBarButtonItem;
    bool hidesBackButton = false;
    bool leftItemsSupplementBackButton = false;
    UINavigationItemLargeTitleDisplayMode largeTitleDisplayMode = UINavigationItemLargeTitleDisplayMode::automatic;
    std::shared_ptr<UISearchController> searchController;
    bool hidesSearchBarWhenScrolling = true;

    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const {
        return leftBarButtonItems.empty() ? nullptr : leftBarButtonItems.front();
    }
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
        leftBarButtonItems.clear();
        if (item) leftBarButtonItems.push_back(std::move(item));
    }
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const {
        return rightBarButtonItems.empty() ? nullptr : rightBarButtonItems.front();
    }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
        rightBarButtonItems.clear();
        if (item) rightBarButtonItems.push_back(std::move(item));
    }
};

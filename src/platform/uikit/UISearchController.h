#pragma once

#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UISearchResultsUpdating.h"
#include "platform/uikit/UIViewController.h"

#include <memory>

// The search of a screen: a search bar, whether the search is active, and the updater (held weakly)
// that hears every change of text or activity. Headless: it is shown through the navigation item of the
// screen that owns it, never presented.
class UISearchController : public UIViewController {
  public:
    explicit UISearchController(std::shared_ptr<UIViewController> searchResultsController = nullptr);
    static std::shared_ptr<UISearchController> initWithSearchResultsController(
        std::shared_ptr<UIViewController> searchResultsController) {
        return std::make_shared<UISearchController>(std::move(searchResultsController));
    }

    const std::shared_ptr<UISearchBar>& searchBar();
    std::shared_ptr<UIViewController> searchResultsController() const { return resultsController_; }
    std::weak_ptr<UISearchResultsUpdating> searchResultsUpdater;
    bool obscuresBackgroundDuringPresentation = true;
    bool hidesNavigationBarDuringPresentation = true;

    bool isActive() const { return active_; }
    // Leaving the search also empties the search bar.
    void setActive(bool active);

  private:
    void notifyUpdater();
    std::shared_ptr<UISearchBar> searchBar_;
    std::shared_ptr<UIViewController> resultsController_;
    bool active_ = false;
};

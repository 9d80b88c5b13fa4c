#include "platform/uikit/UISearchController.h"

UISearchController::UISearchController(std::shared_ptr<UIViewController> searchResultsController)
    : searchBar_(std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 56))),
      resultsController_(std::move(searchResultsController)) {}

const std::shared_ptr<UISearchBar>& UISearchController::searchBar() {
    if (!searchBar_->onEdit_) {
        std::weak_ptr<UIViewController> weak = weak_from_this();
        searchBar_->onEdit_ = [weak] {
            auto strong = std::static_pointer_cast<UISearchController>(weak.lock());
            if (!strong) return;
            strong->active_ = true;
            strong->notifyUpdater();
        };
    }
    return searchBar_;
}

void UISearchController::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (!active) searchBar_->text.clear();
    notifyUpdater();
}

void UISearchController::notifyUpdater() {
    if (auto updater = searchResultsUpdater.lock()) updater->updateSearchResultsForSearchController(*this);
}

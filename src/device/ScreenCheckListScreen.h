#pragma once

#include "platform/uikit/UISearchController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

// A screen of the screen check: a list of names with a search that filters it and a pull that refreshes
// it (the fetched row arrives a second later, as a server's answer would).
class ScreenCheckListScreen : public UIViewController,
                              public UITableViewDataSource,
                              public UISearchResultsUpdating {
  public:
    void viewDidLoad() override;
    int numberOfRowsInSection(UITableView&, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const IndexPath& indexPath) override;
    void updateSearchResultsForSearchController(UISearchController& searchController) override;

  private:
    void refresh();
    std::vector<std::string> shownNames() const;

    std::vector<std::string> names_{"Interview", "Lecture", "Morning walk"};
    std::string filter_;
    std::shared_ptr<UITableView> table_;
};

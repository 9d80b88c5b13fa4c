#include "device/ScreenCheckListScreen.h"

#include "platform/foundation/DispatchQueue.h"

void ScreenCheckListScreen::viewDidLoad() {
    setTitle("List");
    table_ = std::make_shared<UITableView>(view()->bounds());
    table_->accessibilityIdentifier = "check.list";
    table_->dataSource = sharedAs<ScreenCheckListScreen>();
    table_->refreshControl = std::make_shared<UIRefreshControl>();
    table_->refreshControl->addTarget(sharedAs<ScreenCheckListScreen>(), &ScreenCheckListScreen::refresh,
                                      "refresh", UIControlEventValueChanged);
    view()->addSubview(table_);

    auto search = UISearchController::initWithSearchResultsController(nullptr);
    search->searchResultsUpdater = sharedAs<ScreenCheckListScreen>();
    search->searchBar()->placeholder = "Search names";
    search->searchBar()->accessibilityIdentifier = "check.search";
    navigationItem().searchController = search;
}

std::vector<std::string> ScreenCheckListScreen::shownNames() const {
    std::vector<std::string> shown;
    for (const auto& name : names_) {
        if (name.find(filter_) != std::string::npos) shown.push_back(name);
    }
    return shown;
}

int ScreenCheckListScreen::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(shownNames().size());
}

std::shared_ptr<UITableViewCell> ScreenCheckListScreen::cellForRowAtIndexPath(UITableView& table,
                                                                              const IndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier("Name");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "Name");
    cell->textLabel()->text = shownNames()[static_cast<std::size_t>(indexPath.row)];
    return cell;
}

void ScreenCheckListScreen::updateSearchResultsForSearchController(UISearchController& searchController) {
    filter_ = searchController.isActive() ? searchController.searchBar()->text : "";
    table_->reloadData();
}

void ScreenCheckListScreen::refresh() {
    std::weak_ptr<ScreenCheckListScreen> weakSelf = sharedAs<ScreenCheckListScreen>();
    DispatchQueue::main().asyncAfter(1.0, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->names_.push_back("Fetched " + std::to_string(self->names_.size() - 2));
        self->table_->refreshControl->endRefreshing();
        self->table_->reloadData();
    });
}

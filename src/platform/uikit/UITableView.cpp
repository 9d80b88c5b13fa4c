#include "platform/uikit/UITableView.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>

UITableView::UITableView(CGRect frame, UITableViewStyle style) : UIScrollView(frame), style_(style) {}

void UITableView::setEditing(bool editing, bool animated) {
    if (editing == editing_) return;
    editing_ = editing;
    if (!editing) {
        const auto selection = selected_;
        for (const auto& path : selection)
            deselectRowAtIndexPath(path, animated);
    }
    for (auto& section : sections_) {
        for (auto& [row, cell] : section.cells)
            cell->setEditing(editing, animated);
    }
}

void UITableView::registerNib(std::shared_ptr<UINib> nib, const std::string& reuseIdentifier) {
    cellPool_.registerNib(std::move(nib), reuseIdentifier);
}

void UITableView::registerClass(std::function<std::shared_ptr<UITableViewCell>()> make,
                                const std::string& reuseIdentifier) {
    cellPool_.registerClass(std::move(make), reuseIdentifier);
}

std::shared_ptr<UITableViewCell>
UITableView::dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier) {
    return cellPool_.dequeue(reuseIdentifier);
}

void UITableView::recycle(const std::shared_ptr<UITableViewCell>& cell) {
    cell->setSelected(false, false);
    cell->removeFromSuperview();
    cellPool_.giveBack(cell);
}

void UITableView::recycle(Section& section) {
    for (auto& [row, cell] : section.cells)
        recycle(cell);
    section.cells.clear();
    section.header.reset();
    section.headerMade = false;
}

void UITableView::loadIfNeeded() {
    if (loaded_) return;
    ASSERT_MAIN_THREAD();
    loaded_ = true;
    for (auto& section : sections_)
        recycle(section);
    sections_.clear();
    auto source = dataSource.lock();
    if (!source) return;
    const int count = std::max(0, source->numberOfSectionsInTableView(*this));
    sections_.resize(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index)
        sections_[static_cast<std::size_t>(index)].rows =
            std::max(0, source->numberOfRowsInSection(*this, index));
    laidOut_ = false;
    setNeedsLayout();
}

void UITableView::layOutIfNeeded() {
    loadIfNeeded();
    if (laidOut_) return;
    laidOut_ = true;
    CGFloat top = tableHeaderView ? tableHeaderView->frame().height() : 0;
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        auto& section = sections_[index];
        const int sectionIndex = static_cast<int>(index);
        top += std::max<CGFloat>(0, heightForHeaderInSection(sectionIndex));
        section.rowTops.resize(static_cast<std::size_t>(section.rows) + 1);
        for (int row = 0; row < section.rows; ++row) {
            section.rowTops[static_cast<std::size_t>(row)] = top;
            top += std::max<CGFloat>(0, heightForRowAtIndexPath(IndexPath{row, sectionIndex}));
        }
        section.rowTops.back() = top;
        top += std::max<CGFloat>(0, heightForFooterInSection(sectionIndex));
    }
    if (tableFooterView) top += tableFooterView->frame().height();
    contentSize = CGSize{frame().width(), top};
}

CGFloat UITableView::contentHeight() {
    layOutIfNeeded();
    return contentSize.height;
}

bool UITableView::isVisible(const IndexPath& indexPath) const {
    const auto& tops = sections_[static_cast<std::size_t>(indexPath.section)].rowTops;
    const CGFloat windowTop = contentOffset().y;
    const CGFloat windowBottom = windowTop + frame().height();
    const auto row = static_cast<std::size_t>(indexPath.row);
    return tops[row] < windowBottom && tops[row + 1] > windowTop;
}

void UITableView::recycleCellsOutsideWindow() {
    layOutIfNeeded();
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        auto& cells = sections_[index].cells;
        for (auto cell = cells.begin(); cell != cells.end();) {
            if (isVisible(IndexPath{cell->first, static_cast<int>(index)})) {
                ++cell;
                continue;
            }
            recycle(cell->second);
            cell = cells.erase(cell);
        }
    }
}

void UITableView::reloadData() {
    ASSERT_MAIN_THREAD();
    loaded_ = false;
    laidOut_ = false;
    setNeedsLayout();
    selected_.clear();
    for (auto& section : sections_)
        recycle(section);
}

void UITableView::reloadSections(const std::set<int>& sections, UITableViewRowAnimation /*animation*/) {
    ASSERT_MAIN_THREAD();
    if (!loaded_) return;
    auto source = dataSource.lock();
    if (!source || source->numberOfSectionsInTableView(*this) != static_cast<int>(sections_.size())) {
        consoleLog("UITableView: reloadSections with a changed number of sections; reloading everything");
        reloadData();
        return;
    }
    for (const int index : sections) {
        if (index < 0 || index >= static_cast<int>(sections_.size())) continue;
        auto& section = sections_[static_cast<std::size_t>(index)];
        recycle(section);
        section.rows = std::max(0, source->numberOfRowsInSection(*this, index));
        std::erase_if(selected_, [index](const IndexPath& path) { return path.section == index; });
    }
    laidOut_ = false;
    setNeedsLayout();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                         UITableViewRowAnimation /*animation*/) {
    ASSERT_MAIN_THREAD();
    if (!loaded_) return;
    for (const auto& path : paths) {
        if (path.section < 0 || path.section >= static_cast<int>(sections_.size())) continue;
        auto& cells = sections_[static_cast<std::size_t>(path.section)].cells;
        auto found = cells.find(path.row);
        if (found == cells.end()) continue;
        recycle(found->second);
        cells.erase(found);
    }
}

bool UITableView::applyRowChange(const std::vector<IndexPath>& paths, int direction) {
    loadIfNeeded();
    auto source = dataSource.lock();
    std::map<int, int> change;
    for (const auto& path : paths)
        change[path.section] += direction;
    bool agrees = source && source->numberOfSectionsInTableView(*this) == static_cast<int>(sections_.size());
    for (std::size_t index = 0; agrees && index < sections_.size(); ++index) {
        const int section = static_cast<int>(index);
        agrees = source->numberOfRowsInSection(*this, section) == sections_[index].rows + change[section];
    }
    if (!agrees) {
        consoleLog("UITableView: the row update does not match the data source; reloading everything");
        reloadData();
        return false;
    }
    return true;
}

void UITableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                         UITableViewRowAnimation /*animation*/) {
    ASSERT_MAIN_THREAD();
    if (!applyRowChange(paths, +1)) return;
    std::set<IndexPath> selection;
    for (auto path : selected_) {
        const int before =
            static_cast<int>(std::count_if(paths.begin(), paths.end(), [&](const IndexPath& inserted) {
                return inserted.section == path.section && inserted.row <= path.row;
            }));
        path.row += before;
        selection.insert(path);
    }
    selected_ = selection;
    recycleAndRecountRows();
}

void UITableView::recycleAndRecountRows() {
    for (auto& section : sections_)
        recycle(section);
    for (std::size_t index = 0; index < sections_.size(); ++index)
        sections_[index].rows = dataSource.lock()->numberOfRowsInSection(*this, static_cast<int>(index));
    laidOut_ = false;
    setNeedsLayout();
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                         UITableViewRowAnimation /*animation*/) {
    ASSERT_MAIN_THREAD();
    if (!applyRowChange(paths, -1)) return;
    std::set<IndexPath> selection;
    for (auto path : selected_) {
        if (std::find(paths.begin(), paths.end(), path) != paths.end()) continue;
        const int before =
            static_cast<int>(std::count_if(paths.begin(), paths.end(), [&](const IndexPath& removed) {
                return removed.section == path.section && removed.row < path.row;
            }));
        path.row -= before;
        selection.insert(path);
    }
    selected_ = selection;
    recycleAndRecountRows();
}

void UITableView::performBatchUpdates(const std::function<void()>& updates,
                                      const std::function<void(bool)>& completion) {
    if (updates) updates();
    if (completion) completion(true);
}

int UITableView::numberOfSections() {
    loadIfNeeded();
    return static_cast<int>(sections_.size());
}

int UITableView::numberOfRowsInSection(int section) {
    loadIfNeeded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
    return sections_[static_cast<std::size_t>(section)].rows;
}

bool UITableView::contains(const IndexPath& indexPath) {
    return indexPath.row >= 0 && indexPath.row < numberOfRowsInSection(indexPath.section);
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const IndexPath& indexPath) {
    if (!contains(indexPath)) return nullptr;
    recycleCellsOutsideWindow();
    if (!isVisible(indexPath)) return nullptr;
    auto& section = sections_[static_cast<std::size_t>(indexPath.section)];
    if (auto found = section.cells.find(indexPath.row); found != section.cells.end()) return found->second;
    auto source = dataSource.lock();
    if (!source) return nullptr;
    auto cell = source->cellForRowAtIndexPath(*this, indexPath);
    if (!cell) {
        consoleLog("UITableView: the data source gave no cell for row " + std::to_string(indexPath.row) +
                   " of section " + std::to_string(indexPath.section));
        return nullptr;
    }
    cell->setFrame(rectForRowAtIndexPath(indexPath));
    cell->setEditing(editing_, false);
    cell->setSelected(selected_.count(indexPath) > 0, false);
    addSubview(cell);
    section.cells[indexPath.row] = cell;
    if (auto watcher = delegate.lock()) watcher->willDisplayCell(*this, *cell, indexPath);
    return cell;
}

std::vector<IndexPath> UITableView::indexPathsForVisibleRows() {
    recycleCellsOutsideWindow();
    const CGFloat windowTop = contentOffset().y;
    const CGFloat windowBottom = windowTop + frame().height();
    std::vector<IndexPath> paths;
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        const auto& tops = sections_[index].rowTops;
        // The first row ending below the window's top, up to the last row starting above its bottom.
        const auto first = std::upper_bound(tops.begin() + 1, tops.end(), windowTop) - (tops.begin() + 1);
        const auto end = std::lower_bound(tops.begin(), tops.end() - 1, windowBottom) - tops.begin();
        for (auto row = first; row < end; ++row)
            paths.push_back(IndexPath{static_cast<int>(row), static_cast<int>(index)});
    }
    return paths;
}

CGRect UITableView::rectForRowAtIndexPath(const IndexPath& indexPath) {
    if (!contains(indexPath)) return CGRectZero;
    layOutIfNeeded();
    const auto& tops = sections_[static_cast<std::size_t>(indexPath.section)].rowTops;
    const auto row = static_cast<std::size_t>(indexPath.row);
    return CGRectMake(0, tops[row], frame().width(), tops[row + 1] - tops[row]);
}

void UITableView::scrollToOffset(CGFloat y) {
    const CGFloat lowest = -contentInset.top;
    const CGFloat highest = std::max(lowest, contentHeight() + contentInset.bottom - frame().height());
    setContentOffset(CGPoint{contentOffset().x, std::clamp(y, lowest, highest)});
}

void UITableView::scrollToRowAtIndexPath(const IndexPath& indexPath, UITableViewScrollPosition position,
                                         bool /*animated*/) {
    if (!contains(indexPath)) return;
    const CGRect row = rectForRowAtIndexPath(indexPath);
    const CGFloat height = frame().height();
    switch (position) {
    case UITableViewScrollPosition::top:
        scrollToOffset(row.minY());
        break;
    case UITableViewScrollPosition::middle:
        scrollToOffset(row.midY() - height / 2);
        break;
    case UITableViewScrollPosition::bottom:
        scrollToOffset(row.maxY() - height);
        break;
    case UITableViewScrollPosition::none:
        if (row.minY() < contentOffset().y)
            scrollToOffset(row.minY());
        else if (row.maxY() > contentOffset().y + height)
            scrollToOffset(row.maxY() - height);
        break;
    }
}

// As on the phone, the layout pass makes the cells of the rows in view (and gives back the others).
void UITableView::layoutSubviews() {
    (void)visibleCells();
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (const auto& path : indexPathsForVisibleRows()) {
        if (auto cell = cellForRowAtIndexPath(path)) cells.push_back(cell);
    }
    return cells;
}

std::optional<IndexPath> UITableView::indexPathForCell(const UITableViewCell& wanted) {
    loadIfNeeded();
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        for (const auto& [row, cell] : sections_[index].cells) {
            if (cell.get() == &wanted) return IndexPath{row, static_cast<int>(index)};
        }
    }
    return std::nullopt;
}

std::shared_ptr<UIView> UITableView::headerViewForSection(int index) {
    loadIfNeeded();
    if (index < 0 || index >= static_cast<int>(sections_.size())) return nullptr;
    auto& section = sections_[static_cast<std::size_t>(index)];
    if (!section.headerMade) {
        section.headerMade = true;
        if (auto watcher = delegate.lock()) section.header = watcher->viewForHeaderInSection(*this, index);
    }
    return section.header;
}

std::optional<std::string> UITableView::headerTitleForSection(int section) {
    auto source = dataSource.lock();
    if (!source || section < 0 || section >= numberOfSections()) return std::nullopt;
    return source->titleForHeaderInSection(*this, section);
}

CGFloat UITableView::heightForHeaderInSection(int section) {
    if (auto watcher = delegate.lock()) {
        const CGFloat height = watcher->heightForHeaderInSection(*this, section);
        if (height != UITableViewAutomaticDimension) return height;
    }
    return headerViewForSection(section) || headerTitleForSection(section) ? sectionHeaderHeight : 0;
}

CGFloat UITableView::heightForFooterInSection(int section) {
    if (auto watcher = delegate.lock()) {
        const CGFloat height = watcher->heightForFooterInSection(*this, section);
        if (height != UITableViewAutomaticDimension) return height;
    }
    return 0;
}

CGFloat UITableView::heightForRowAtIndexPath(const IndexPath& indexPath) {
    if (auto watcher = delegate.lock()) {
        const CGFloat height = watcher->heightForRowAtIndexPath(*this, indexPath);
        if (height != UITableViewAutomaticDimension) return height;
    }
    return rowHeight;
}

std::optional<IndexPath> UITableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    return *selected_.begin();
}

std::vector<IndexPath> UITableView::indexPathsForSelectedRows() const {
    return {selected_.begin(), selected_.end()};
}

void UITableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                       UITableViewScrollPosition /*position*/) {
    const bool multiple = editing_ ? allowsMultipleSelectionDuringEditing : allowsMultipleSelection;
    if (!indexPath) {
        const auto selection = selected_;
        for (const auto& path : selection)
            deselectRowAtIndexPath(path, animated);
        return;
    }
    if (!contains(*indexPath)) return;
    if (!multiple) {
        const auto selection = selected_;
        for (const auto& path : selection) {
            if (path != *indexPath) deselectRowAtIndexPath(path, animated);
        }
    }
    selected_.insert(*indexPath);
    auto& section = sections_[static_cast<std::size_t>(indexPath->section)];
    if (auto found = section.cells.find(indexPath->row); found != section.cells.end())
        found->second->setSelected(true, animated);
}

void UITableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
    selected_.erase(indexPath);
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(sections_.size())) return;
    auto& section = sections_[static_cast<std::size_t>(indexPath.section)];
    if (auto found = section.cells.find(indexPath.row); found != section.cells.end())
        found->second->setSelected(false, animated);
}

void UITableView::tapRowAtIndexPath(const IndexPath& tapped) {
    ASSERT_MAIN_THREAD();
    if (!contains(tapped)) return;
    // A cell that takes no touches cannot be selected; the delegate may choose another row, or none.
    if (auto cell = cellForRowAtIndexPath(tapped); cell && !cell->userInteractionEnabled) return;
    const auto chosen = delegate.lock() ? delegate.lock()->willSelectRowAtIndexPath(*this, tapped) : tapped;
    if (!chosen || !contains(*chosen)) return;
    const IndexPath indexPath = *chosen;
    const bool selectable =
        editing_ ? (allowsSelectionDuringEditing || allowsMultipleSelectionDuringEditing) : allowsSelection;
    if (!selectable) return;
    auto keep = shared_from_this();
    const bool multiple = editing_ ? allowsMultipleSelectionDuringEditing : allowsMultipleSelection;
    auto watcher = delegate.lock();
    if (multiple && selected_.count(indexPath)) {
        deselectRowAtIndexPath(indexPath, false);
        if (watcher) watcher->didDeselectRowAtIndexPath(*this, indexPath);
        return;
    }
    if (!multiple) {
        const auto selection = selected_;
        for (const auto& path : selection) {
            if (path == indexPath) continue;
            deselectRowAtIndexPath(path, false);
            if (watcher) watcher->didDeselectRowAtIndexPath(*this, path);
        }
    }
    selectRowAtIndexPath(indexPath, false, UITableViewScrollPosition::none);
    if (watcher) watcher->didSelectRowAtIndexPath(*this, indexPath);
}

std::vector<std::shared_ptr<UIContextualAction>>
UITableView::trailingSwipeActionsForRowAtIndexPath(const IndexPath& indexPath) {
    if (editing_ || !contains(indexPath)) return {};
    auto watcher = delegate.lock();
    if (watcher) {
        if (auto configuration =
                watcher->trailingSwipeActionsConfigurationForRowAtIndexPath(*this, indexPath))
            return configuration->actions;
    }
    auto source = dataSource.lock();
    if (!source || !source->canEditRowAtIndexPath(*this, indexPath)) return {};
    const auto style = watcher ? watcher->editingStyleForRowAtIndexPath(*this, indexPath)
                               : UITableViewCellEditingStyle::deleteStyle;
    if (style != UITableViewCellEditingStyle::deleteStyle) return {};
    std::weak_ptr<UITableView> table = sharedAs<UITableView>();
    auto action = UIContextualAction::contextualActionWithStyle(
        UIContextualActionStyle::destructive, "Delete",
        [table, indexPath](UIContextualAction&, const std::shared_ptr<UIView>&,
                           UIContextualAction::Completion done) {
            auto strong = table.lock();
            auto source = strong ? strong->dataSource.lock() : nullptr;
            if (source)
                source->commitEditingStyle(*strong, UITableViewCellEditingStyle::deleteStyle, indexPath);
            done(source != nullptr);
        });
    return {action};
}

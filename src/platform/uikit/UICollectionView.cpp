#include "platform/uikit/UICollectionView.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>

void UICollectionView::registerNib(std::shared_ptr<UINib> nib, const std::string& reuseIdentifier) {
    cellPool_.registerNib(std::move(nib), reuseIdentifier);
}

void UICollectionView::registerClass(std::function<std::shared_ptr<UICollectionViewCell>()> make,
                                     const std::string& reuseIdentifier) {
    cellPool_.registerClass(std::move(make), reuseIdentifier);
}

std::shared_ptr<UICollectionViewCell>
UICollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& reuseIdentifier,
                                                         const IndexPath& /*indexPath*/) {
    auto cell = cellPool_.dequeue(reuseIdentifier);
    if (!cell) consoleLog("UICollectionView: no cell registered as " + reuseIdentifier);
    return cell;
}

void UICollectionView::reloadData() {
    ASSERT_MAIN_THREAD();
    loaded_ = false;
    for (auto& [path, cell] : cells_) {
        cell->removeFromSuperview();
        cell->selected = false;
        cellPool_.giveBack(cell);
    }
    cells_.clear();
}

void UICollectionView::loadIfNeeded() {
    if (loaded_) return;
    loaded_ = true;
    counts_.clear();
    auto source = dataSource.lock();
    if (!source) return;
    const int sections = std::max(0, source->numberOfSectionsInCollectionView(*this));
    for (int section = 0; section < sections; ++section)
        counts_.push_back(std::max(0, source->numberOfItemsInSection(*this, section)));
}

int UICollectionView::numberOfSections() {
    loadIfNeeded();
    return static_cast<int>(counts_.size());
}

int UICollectionView::numberOfItemsInSection(int section) {
    loadIfNeeded();
    return section >= 0 && section < static_cast<int>(counts_.size())
               ? counts_[static_cast<std::size_t>(section)]
               : 0;
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= numberOfItemsInSection(indexPath.section)) return nullptr;
    if (auto found = cells_.find(indexPath); found != cells_.end()) return found->second;
    auto source = dataSource.lock();
    auto cell = source ? source->cellForItemAtIndexPath(*this, indexPath) : nullptr;
    if (!cell) return nullptr;
    cell->setFrame(CGRect{{0, 0}, itemSize});
    addSubview(cell);
    cells_[indexPath] = cell;
    return cell;
}

std::vector<IndexPath> UICollectionView::indexPathsForVisibleItems() {
    std::vector<IndexPath> paths;
    for (int section = 0; section < numberOfSections(); ++section) {
        for (int item = 0; item < numberOfItemsInSection(section); ++item)
            paths.push_back(IndexPath{item, section});
    }
    return paths;
}

void UICollectionView::tapItemAtIndexPath(const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    if (indexPath.row < 0 || indexPath.row >= numberOfItemsInSection(indexPath.section)) return;
    auto keep = shared_from_this();
    if (auto watcher = delegate.lock()) watcher->didSelectItemAtIndexPath(*this, indexPath);
}

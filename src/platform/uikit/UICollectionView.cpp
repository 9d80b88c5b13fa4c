#include "platform/uikit/UICollectionView.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>

CGSize UICollectionViewDelegateFlowLayout::sizeForItemAtIndexPath(UICollectionView&,
                                                                  UICollectionViewFlowLayout& layout,
                                                                  const IndexPath&) {
    return layout.itemSize;
}

UICollectionView::UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewFlowLayout> layout)
    : UIScrollView(frame),
      layout_(layout ? std::move(layout) : std::make_shared<UICollectionViewFlowLayout>()) {}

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

std::vector<std::vector<CGRect>> UICollectionView::layoutItems(CGSize& content) {
    // Worked out along the lines' direction ("along") and across it, then turned to x and y.
    const bool horizontal = layout_->scrollDirection == UICollectionViewScrollDirection::horizontal;
    const UIEdgeInsets& inset = layout_->sectionInset;
    const CGFloat room = horizontal ? bounds().height() - inset.bottom : bounds().width() - inset.right;
    const CGFloat lineStart = horizontal ? inset.top : inset.left;
    auto sizer = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(delegate.lock());
    std::vector<std::vector<CGRect>> frames;
    CGFloat across = 0; // where the next section begins, across the lines
    for (int section = 0; section < numberOfSections(); ++section) {
        across += horizontal ? inset.left : inset.top;
        CGFloat along = lineStart;
        CGFloat lineThickness = 0;
        bool lineEmpty = true;
        auto& sectionFrames = frames.emplace_back();
        for (int item = 0; item < numberOfItemsInSection(section); ++item) {
            const CGSize size = sizer
                                    ? sizer->sizeForItemAtIndexPath(*this, *layout_, IndexPath{item, section})
                                    : layout_->itemSize;
            const CGFloat length = horizontal ? size.height : size.width;
            const CGFloat thickness = horizontal ? size.width : size.height;
            if (!lineEmpty && along + length > room + 1e-9) {
                across += lineThickness + layout_->minimumLineSpacing;
                along = lineStart;
                lineThickness = 0;
            }
            sectionFrames.push_back(horizontal ? CGRect{{across, along}, size}
                                               : CGRect{{along, across}, size});
            along += length + layout_->minimumInteritemSpacing;
            lineThickness = std::max(lineThickness, thickness);
            lineEmpty = false;
        }
        across += lineThickness + (horizontal ? inset.right : inset.bottom);
    }
    content = horizontal ? CGSize{across, bounds().height()} : CGSize{bounds().width(), across};
    return frames;
}

void UICollectionView::updateContentSize() {
    layoutItems(contentSize);
}

CGRect UICollectionView::frameForItemAtIndexPath(const IndexPath& indexPath) {
    CGSize content;
    const auto frames = layoutItems(content);
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(frames.size())) return CGRectZero;
    const auto& section = frames[static_cast<std::size_t>(indexPath.section)];
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(section.size())) return CGRectZero;
    return section[static_cast<std::size_t>(indexPath.row)];
}

std::optional<IndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) {
    CGSize content;
    const auto frames = layoutItems(content);
    for (std::size_t section = 0; section < frames.size(); ++section) {
        for (std::size_t item = 0; item < frames[section].size(); ++item) {
            if (frames[section][item].contains(point))
                return IndexPath{static_cast<int>(item), static_cast<int>(section)};
        }
    }
    return std::nullopt;
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= numberOfItemsInSection(indexPath.section)) return nullptr;
    if (auto found = cells_.find(indexPath); found != cells_.end()) return found->second;
    auto source = dataSource.lock();
    auto cell = source ? source->cellForItemAtIndexPath(*this, indexPath) : nullptr;
    if (!cell) return nullptr;
    cell->setFrame(frameForItemAtIndexPath(indexPath));
    addSubview(cell);
    cells_[indexPath] = cell;
    return cell;
}

std::vector<IndexPath> UICollectionView::indexPathsForVisibleItems() {
    const auto frames = layoutItems(contentSize);
    const CGRect shown = visibleRect();
    std::vector<IndexPath> paths;
    for (std::size_t section = 0; section < frames.size(); ++section) {
        for (std::size_t item = 0; item < frames[section].size(); ++item) {
            if (frames[section][item].intersects(shown))
                paths.push_back(IndexPath{static_cast<int>(item), static_cast<int>(section)});
        }
    }
    return paths;
}

void UICollectionView::scrollToItemAtIndexPath(const IndexPath& indexPath,
                                               UICollectionViewScrollPosition position, bool animated) {
    updateContentSize();
    const CGRect item = frameForItemAtIndexPath(indexPath);
    if (item.isEmpty()) return;
    CGPoint offset = contentOffset();
    if (position == UICollectionViewScrollPosition::centeredHorizontally) {
        offset.x = std::clamp(item.midX() - bounds().width() / 2, 0.0,
                              std::max(0.0, contentSize.width - bounds().width()));
    } else {
        offset.y = std::clamp(item.midY() - bounds().height() / 2, 0.0,
                              std::max(0.0, contentSize.height - bounds().height()));
    }
    setContentOffset(offset, animated);
}

void UICollectionView::tapItemAtIndexPath(const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    if (indexPath.row < 0 || indexPath.row >= numberOfItemsInSection(indexPath.section)) return;
    auto keep = shared_from_this();
    if (auto watcher = delegate.lock()) watcher->didSelectItemAtIndexPath(*this, indexPath);
}

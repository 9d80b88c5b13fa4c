#pragma once

#include "platform/uikit/CellReusePool.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UICollectionViewCell.h"
#include "platform/uikit/UICollectionViewDataSource.h"
#include "platform/uikit/UICollectionViewDelegate.h"
#include "platform/uikit/UICollectionViewFlowLayout.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class UICollectionViewScrollPosition { centeredVertically, centeredHorizontally };

// Items in sections, filled by a data source and steered by a delegate (both held weakly), placed by a
// flow layout. The items whose frames meet the visible part of the content are the visible ones; their
// cells are asked for lazily and kept until the next reloadData(). tapItemAtIndexPath() is a finger's tap;
// a paging collection view is swiped like any paging scroll view.
class UICollectionView : public UIScrollView {
  public:
    explicit UICollectionView(CGRect frame = CGRectZero, std::shared_ptr<UICollectionViewFlowLayout> layout =
                                                             std::make_shared<UICollectionViewFlowLayout>());

    std::weak_ptr<UICollectionViewDataSource> dataSource;
    std::weak_ptr<UICollectionViewDelegate> delegate;
    const std::shared_ptr<UICollectionViewFlowLayout>& collectionViewLayout() const { return layout_; }

    void registerNib(std::shared_ptr<UINib> nib, const std::string& reuseIdentifier);
    void registerClass(std::function<std::shared_ptr<UICollectionViewCell>()> make,
                       const std::string& reuseIdentifier);
    template <class Cell> void registerClass(const std::string& reuseIdentifier) {
        registerClass([] { return std::make_shared<Cell>(); }, reuseIdentifier);
    }
    // A cell from the reuse pool, else a new one of the registered kind; none when the identifier was never
    // registered (a real collection view would stop the application).
    std::shared_ptr<UICollectionViewCell>
    dequeueReusableCellWithReuseIdentifier(const std::string& reuseIdentifier, const IndexPath& indexPath);

    void reloadData();
    int numberOfSections();
    int numberOfItemsInSection(int section);
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath);
    // Where the layout puts an item, in content coordinates; empty for an item that does not exist.
    CGRect frameForItemAtIndexPath(const IndexPath& indexPath);
    // The item whose frame holds the point (content coordinates); none there.
    std::optional<IndexPath> indexPathForItemAtPoint(CGPoint point);
    std::vector<IndexPath> indexPathsForVisibleItems();
    // Moves the content (as code does, no swipe) so the item stands centred.
    void scrollToItemAtIndexPath(const IndexPath& indexPath, UICollectionViewScrollPosition position,
                                 bool animated);
    void tapItemAtIndexPath(const IndexPath& indexPath);

  protected:
    std::shared_ptr<UIScrollViewDelegate> scrollViewDelegate() const override { return delegate.lock(); }
    void updateContentSize() override;

  private:
    void loadIfNeeded();
    // Every item's frame, section by section, and the content size they make.
    std::vector<std::vector<CGRect>> layoutItems(CGSize& content);

    std::shared_ptr<UICollectionViewFlowLayout> layout_;
    bool loaded_ = false;
    std::vector<int> counts_;
    std::map<IndexPath, std::shared_ptr<UICollectionViewCell>> cells_;
    CellReusePool<UICollectionViewCell> cellPool_;
};

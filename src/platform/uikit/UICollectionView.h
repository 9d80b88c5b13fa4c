#pragma once

#include "platform/uikit/CellReusePool.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UICollectionViewCell.h"
#include "platform/uikit/UICollectionViewDataSource.h"
#include "platform/uikit/UICollectionViewDelegate.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A grid of items in sections, filled by a data source (held weakly) like a table. Every item is visible;
// cells are asked for lazily and kept until the next reloadData(). tapItemAtIndexPath() is a finger's tap.
class UICollectionView : public UIScrollView {
  public:
    using UIScrollView::UIScrollView;

    std::weak_ptr<UICollectionViewDataSource> dataSource;
    std::weak_ptr<UICollectionViewDelegate> delegate;
    CGSize itemSize{50, 50};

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
    std::vector<IndexPath> indexPathsForVisibleItems();
    void tapItemAtIndexPath(const IndexPath& indexPath);

  private:
    void loadIfNeeded();
    bool loaded_ = false;
    std::vector<int> counts_;
    std::map<IndexPath, std::shared_ptr<UICollectionViewCell>> cells_;
    CellReusePool<UICollectionViewCell> cellPool_;
};

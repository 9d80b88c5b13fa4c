#pragma once

#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UICollectionViewCell.h"

#include <memory>

class UICollectionView;

// What a collection view asks its data source; names map as for tables
// (collectionView:numberOfItemsInSection: is numberOfItemsInSection(collectionView, section)).
class UICollectionViewDataSource {
  public:
    virtual ~UICollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(UICollectionView&) { return 1; }
    virtual int numberOfItemsInSection(UICollectionView&, int section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView&, const IndexPath&) = 0;
};

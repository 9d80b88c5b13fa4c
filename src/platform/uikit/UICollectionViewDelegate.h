#pragma once

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UIScrollViewDelegate.h"

class UICollectionView;
class UICollectionViewFlowLayout;

// What a collection view tells its delegate, its scrolling included.
class UICollectionViewDelegate : public UIScrollViewDelegate {
  public:
    virtual void didSelectItemAtIndexPath(UICollectionView&, const IndexPath&) {}
    virtual void didDeselectItemAtIndexPath(UICollectionView&, const IndexPath&) {}
};

// A delegate that sizes the items of a flow layout (collectionView:layout:sizeForItemAtIndexPath:).
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
  public:
    virtual CGSize sizeForItemAtIndexPath(UICollectionView&, UICollectionViewFlowLayout& layout,
                                          const IndexPath&);
};

#pragma once

#include "platform/uikit/IndexPath.h"

class UICollectionView;

// What a collection view tells its delegate.
class UICollectionViewDelegate {
  public:
    virtual ~UICollectionViewDelegate() = default;
    virtual void didSelectItemAtIndexPath(UICollectionView&, const IndexPath&) {}
    virtual void didDeselectItemAtIndexPath(UICollectionView&, const IndexPath&) {}
};

#pragma once

#include "platform/uikit/CGGeometry.h"

enum class UICollectionViewScrollDirection { vertical, horizontal };

// How a collection view places its items: in lines across the scroll direction, each line as full as the
// view's width (or height, scrolling horizontally) allows, section after section. Item sizes come from
// the delegate (UICollectionViewDelegateFlowLayout) or itemSize.
class UICollectionViewFlowLayout {
  public:
    UICollectionViewScrollDirection scrollDirection = UICollectionViewScrollDirection::vertical;
    CGSize itemSize{50, 50};
    // Zero: no self-sizing (the only kind there is here).
    CGSize estimatedItemSize;
    // Between lines, and between items of one line.
    CGFloat minimumLineSpacing = 10;
    CGFloat minimumInteritemSpacing = 10;
    UIEdgeInsets sectionInset;
};

#pragma once

#include "onboarding/IntroItem.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UICollectionViewCell.h"
#include "platform/uikit/UIImageView.h"

#include <memory>

// One onboarding page in the paging collection view: a full-size picture. Made by the nib "IntroCell".
class IntroCell : public UICollectionViewCell {
  public:
    using UICollectionViewCell::UICollectionViewCell;

    std::shared_ptr<UIImageView> imageView;
    std::weak_ptr<NSLayoutConstraint> leftImageConstraint;
    std::weak_ptr<NSLayoutConstraint> rightImageConstraint;

    // On a pad the picture fills the cell.
    void awakeFromNib() override;
    // The page's picture: its pad picture on a pad when it has one, else its phone picture (none when the
    // catalogue has no such image).
    virtual void configure(const IntroItem& item);
};

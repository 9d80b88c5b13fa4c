#pragma once

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>

// The row of the newer cloud browsers (nib "cloudCell"). The outlets are weak: the nib's view tree owns
// them, and they read as none until the nib connects them.
class cloudCell : public UITableViewCell {
  public:
    using UITableViewCell::UITableViewCell;
    std::weak_ptr<UIImageView> iconImageView;
    std::weak_ptr<UILabel> titleLabel;
    std::weak_ptr<UILabel> subtitleLabel;
    std::weak_ptr<UIImageView> bgImageView;

    // No selection look; the cell's background is the theme colour "homeCellBG", the icon's the colour
    // given. The icon outlet must be connected.
    void configureWithIconBgColor(const UIColor& color);
};

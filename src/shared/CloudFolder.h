#pragma once

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>

// The folder row of the older cloud browsers (nib "CloudFolder"); the browsers fill its outlets.
class CloudFolder : public UITableViewCell {
  public:
    using UITableViewCell::UITableViewCell;
    std::shared_ptr<UILabel> title;
    std::shared_ptr<UILabel> subtitle;
    std::shared_ptr<UIImageView> bgImageView;
    // Does nothing, not even the platform's handling.
    void awakeFromNib() override {}
};

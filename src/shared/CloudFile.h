#pragma once

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>

// The file row of the older cloud browsers (nib "CloudFile"); the browsers fill its outlets.
class CloudFile : public UITableViewCell {
  public:
    using UITableViewCell::UITableViewCell;
    std::shared_ptr<UILabel> title;
    std::shared_ptr<UILabel> subtitle;
    std::shared_ptr<UIImageView> icon;
    std::shared_ptr<UIImageView> bgImageView;
    // Does nothing, not even the platform's handling.
    void awakeFromNib() override {}
};

#pragma once

#include "platform/uikit/UITableViewCell.h"

// A plain cell with the platform's behaviour only; available to screens that want it.
class ExpandCell : public UITableViewCell {
  public:
    using UITableViewCell::UITableViewCell;
};

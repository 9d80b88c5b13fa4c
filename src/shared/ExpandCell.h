#pragma once

#include "platform/uikit/UITableViewCell.h"

// A plain row with the platform's behaviour only (making and selecting it); for a screen that wants a row
// without outlets. Registered as the nib "ExpandCell" beside the other shared rows.
class ExpandCell : public UITableViewCell {
  public:
    using UITableViewCell::UITableViewCell;
};

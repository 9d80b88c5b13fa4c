#include "foundation/cloudCell.h"

#include "foundation/UIColorExtensions.h"

void cloudCell::configureWithIconBgColor(const UIColor& color) {
    selectionStyle = UITableViewCellSelectionStyle::none;
    backgroundColor = homeCell();
    if (auto icon = iconImageView.lock()) icon->backgroundColor = color;
}

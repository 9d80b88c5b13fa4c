/*
 * Styles a cloud row: no selection highlight, the home-cell background and the given icon colour.
 */
#include "shared/cloudCell.h"

#include "shared/UIColorExtensions.h"

void cloudCell::configureWithIconBgColor(const UIColor& color) {
    selectionStyle = UITableViewCellSelectionStyle::none;
    backgroundColor = homeCell();
    if (auto icon = iconImageView.lock()) icon->backgroundColor = color;
}

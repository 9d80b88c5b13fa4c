/*
 * Registers four cell builders with UINib under the names that tables load them by. Three of them
 * frame a 320 × 60 cell and add views to the content view: a background image across the row, a 40
 * × 40 icon for two of the three, and two labels (title at y 10 in 17 point, subtitle at y 34 in
 * 12 point). They then store those views in the cell's outlets, and the fourth only sizes its row.
 * Each helper adds its view to the content view before returning it, so the outlet and the view
 * hierarchy hold the same object.
 */
#include "shared/SharedCellNibs.h"

#include "platform/uikit/UINib.h"
#include "shared/CloudFile.h"
#include "shared/CloudFolder.h"
#include "shared/ExpandCell.h"
#include "shared/cloudCell.h"

namespace {
// Shared by every cell frame here, and the background image spans exactly this height.
const double rowHeight = 60;

std::shared_ptr<UIImageView> backgroundImage(UITableViewCell& cell) {
    auto view = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, rowHeight), nullptr);
    cell.contentView()->addSubview(view);
    return view;
}

std::shared_ptr<UIImageView> iconImage(UITableViewCell& cell) {
    auto view = std::make_shared<UIImageView>(CGRectMake(10, 10, 40, 40), nullptr);
    cell.contentView()->addSubview(view);
    return view;
}

// The height is the font size times 1.4, so 17 point gives 23.8 and 12 point gives 16.8. The title
// ends at 33.8, just above the subtitle, and the subtitle ends at 50.8, inside the 60-point row.
std::shared_ptr<UILabel> label(UITableViewCell& cell, double y, double fontSize) {
    auto view = std::make_shared<UILabel>(CGRectMake(60, y, 250, fontSize * 1.4));
    view->font = UIFont::fontWithName("HelveticaNeue", fontSize);
    cell.contentView()->addSubview(view);
    return view;
}
} // namespace

// Each builder ignores the view controller it is given and returns a one-element list holding the
// new cell.
void registerSharedCellNibs() {
    UINib::registerNib("CloudFolder", [](UIViewController*) -> std::vector<std::shared_ptr<UIView>> {
        auto cell = std::make_shared<CloudFolder>();
        cell->setFrame(CGRectMake(0, 0, 320, rowHeight));
        cell->bgImageView = backgroundImage(*cell);
        cell->title = label(*cell, 10, 17);
        cell->subtitle = label(*cell, 34, 12);
        return {cell};
    });
    UINib::registerNib("CloudFile", [](UIViewController*) -> std::vector<std::shared_ptr<UIView>> {
        auto cell = std::make_shared<CloudFile>();
        cell->setFrame(CGRectMake(0, 0, 320, rowHeight));
        cell->bgImageView = backgroundImage(*cell);
        cell->icon = iconImage(*cell);
        cell->title = label(*cell, 10, 17);
        cell->subtitle = label(*cell, 34, 12);
        return {cell};
    });
    UINib::registerNib("cloudCell", [](UIViewController*) -> std::vector<std::shared_ptr<UIView>> {
        auto cell = std::make_shared<cloudCell>();
        cell->setFrame(CGRectMake(0, 0, 320, rowHeight));
        cell->bgImageView = backgroundImage(*cell);
        cell->iconImageView = iconImage(*cell);
        cell->titleLabel = label(*cell, 10, 17);
        cell->subtitleLabel = label(*cell, 34, 12);
        return {cell};
    });
    UINib::registerNib("ExpandCell", [](UIViewController*) -> std::vector<std::shared_ptr<UIView>> {
        auto cell = std::make_shared<ExpandCell>();
        cell->setFrame(CGRectMake(0, 0, 320, rowHeight));
        return {cell};
    });
}

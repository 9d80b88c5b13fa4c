/*
 * Builds a table's empty-state background: the image, scaled to fit 150 points, with a title and
 * subtitle stacked under it in one container. That container is centred vertically on the table's
 * bounds and shifted by an offset. The update functions clear that background when there is
 * content and build it otherwise.
 */
#include "shared/TableEmptyState.h"

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <algorithm>

namespace {
const double imageLimit = 150;
const double sideMargin = 16;

double lineHeight(double fontSize) {
    return fontSize * 1.2;
}
} // namespace

void showEmptyState(UITableView& table, std::shared_ptr<UIImage> image, const std::string& title,
                    const std::string& subtitle, double offset) {
    const CGRect bounds = table.bounds();

    CGSize imageSize = image ? image->size() : CGSize{};
    // The scale is the smallest of 1 and the ratios that bring each side to 150, so images shrink
    // but never grow. For example, 300 × 200 gives min(1, 0.5, 0.75) = 0.5, or 150 × 100, and a
    // null image stays 0 × 0.
    const double scale = std::min({1.0, imageSize.width > 0 ? imageLimit / imageSize.width : 1.0,
                                   imageSize.height > 0 ? imageLimit / imageSize.height : 1.0});
    imageSize = CGSize{imageSize.width * scale, imageSize.height * scale};

    const double width = bounds.width();
    auto imageView = std::make_shared<UIImageView>(
        CGRectMake((width - imageSize.width) / 2, 0, imageSize.width, imageSize.height), std::move(image));
    imageView->contentMode = UIViewContentMode::scaleAspectFit;

    auto titleLabel = std::make_shared<UILabel>(
        CGRectMake(sideMargin, imageView->frame().maxY() + 10, width - 2 * sideMargin, lineHeight(14)));
    titleLabel->text = title;
    titleLabel->font = UIFont::systemFontOfSize(14);
    titleLabel->textColor = UIColor::blackColor();
    titleLabel->textAlignment = NSTextAlignment::center;
    titleLabel->numberOfLines = 2;

    auto subtitleLabel = std::make_shared<UILabel>(
        CGRectMake(sideMargin, titleLabel->frame().maxY() + 8, width - 2 * sideMargin, lineHeight(12)));
    subtitleLabel->text = subtitle;
    subtitleLabel->font = UIFont::systemFontOfSize(12);
    subtitleLabel->textColor = UIColor::darkGrayColor();
    subtitleLabel->textAlignment = NSTextAlignment::center;
    subtitleLabel->numberOfLines = 0;

    // The container is as tall as its content reaches, so subtracting half of it from the middle
    // plus the offset centres the whole block there.
    const double height = subtitleLabel->frame().maxY();
    auto container =
        std::make_shared<UIView>(CGRectMake(0, bounds.midY() + offset - height / 2, width, height));
    container->addSubview(imageView);
    container->addSubview(titleLabel);
    container->addSubview(subtitleLabel);

    auto background = std::make_shared<UIView>(bounds);
    background->addSubview(container);
    table.backgroundView = background;
    table.separatorStyle = UITableViewCellSeparatorStyle::none;
}

void updateEmptyMessageWithTableView(UITableView& table, bool hasFolders, bool hasFiles,
                                     std::shared_ptr<UIImage> image, const std::string& title,
                                     const std::string& subtitle, double topOffset) {
    if (hasFolders || hasFiles) {
        table.backgroundView.reset();
        // The separators are left off here as well, not turned back on when content appears.
        table.separatorStyle = UITableViewCellSeparatorStyle::none;
        return;
    }
    showEmptyState(table, std::move(image), title, subtitle, topOffset);
}

void updateEmptyMessageWithTableView(UITableView& table, bool hasFolders, bool hasFiles) {
    updateEmptyMessageWithTableView(table, hasFolders, hasFiles, UIImage::imageNamed("no_docs"), "No Files",
                                    "", 0);
}

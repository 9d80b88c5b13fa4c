#include "platform/uikit/UITableViewCell.h"

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {}

std::shared_ptr<UIView> UITableViewCell::contentView() {
    if (!contentView_) {
        contentView_ = std::make_shared<UIView>(bounds());
        addSubview(contentView_);
    }
    return contentView_;
}

std::shared_ptr<UILabel> UITableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        contentView()->addSubview(textLabel_);
    }
    return textLabel_;
}

std::shared_ptr<UILabel> UITableViewCell::detailTextLabel() {
    if (style_ == UITableViewCellStyle::defaultStyle) return nullptr;
    if (!detailTextLabel_) {
        textLabel();
        detailTextLabel_ = std::make_shared<UILabel>();
        contentView()->addSubview(detailTextLabel_);
    }
    return detailTextLabel_;
}

std::shared_ptr<UIImageView> UITableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        contentView()->insertSubviewAtIndex(imageView_, 0);
    }
    return imageView_;
}

void UITableViewCell::setSelected(bool selected, bool /*animated*/) { selected_ = selected; }

void UITableViewCell::setEditing(bool editing, bool /*animated*/) { editing_ = editing; }

#include "platform/system/ProgressHUD.h"

#include "platform/foundation/RunLoop.h"

namespace {
constexpr CGFloat bezelWidth = 240;
constexpr CGFloat bezelHeight = 140;
} // namespace

ProgressHUD::ProgressHUD(CGRect frame)
    : UIView(frame), backgroundView_(std::make_shared<ProgressHUDBackgroundView>(
                         CGRectMake(0, 0, frame.size.width, frame.size.height))),
      bezel_(std::make_shared<UIView>(CGRectMake(0, 0, bezelWidth, bezelHeight))),
      indicator_(std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::large)),
      bar_(std::make_shared<UIProgressView>(CGRectMake(20, 40, bezelWidth - 40, 4))),
      label_(std::make_shared<UILabel>(CGRectMake(10, 70, bezelWidth - 20, 24))),
      detailsLabel_(std::make_shared<UILabel>(CGRectMake(10, 98, bezelWidth - 20, 32))) {
    hidden = true;
    accessibilityIdentifier = accessibilityIdentifierOfDisplay;
    bezel_->layer().cornerRadius = 5;
    bezel_->backgroundColor = UIColor::colorWithWhite(0.8, 0.6);
    indicator_->setFrame(CGRectMake(bezelWidth / 2 - 18, 20, 37, 37));
    label_->textAlignment = NSTextAlignment::center;
    label_->font = UIFont::boldSystemFontOfSize(16);
    detailsLabel_->textAlignment = NSTextAlignment::center;
    detailsLabel_->font = UIFont::boldSystemFontOfSize(12);
    detailsLabel_->numberOfLines = 0;
    bezel_->addSubview(indicator_);
    bezel_->addSubview(bar_);
    bezel_->addSubview(label_);
    bezel_->addSubview(detailsLabel_);
    addSubview(backgroundView_);
    addSubview(bezel_);
    setMode(ProgressHUDMode::indeterminate);
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(const std::shared_ptr<UIView>& view, bool animated) {
    ASSERT_MAIN_THREAD();
    auto hud = std::make_shared<ProgressHUD>(view->bounds());
    view->addSubview(hud);
    hud->showAnimated(animated);
    return hud;
}

void ProgressHUD::showAnimated(bool /*animated*/) {
    ASSERT_MAIN_THREAD();
    hidden = false;
}

void ProgressHUD::hideAnimated(bool /*animated*/) {
    ASSERT_MAIN_THREAD();
    hidden = true;
    removeFromSuperview();
}

void ProgressHUD::setMode(ProgressHUDMode mode) {
    mode_ = mode;
    const bool determinate = mode == ProgressHUDMode::determinate;
    bar_->hidden = !determinate;
    if (determinate)
        indicator_->stopAnimating();
    else
        indicator_->startAnimating();
}

void ProgressHUD::layoutSubviews() {
    backgroundView_->setFrame(bounds());
    bezel_->setCenter(CGPoint{bounds().midX(), bounds().midY()});
}

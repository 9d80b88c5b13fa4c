#include "cloud/box/BOXSampleProgressView.h"

std::shared_ptr<BOXSampleProgressView> BOXSampleProgressView::initWithFrame(CGRect frame) {
    auto view = std::make_shared<BOXSampleProgressView>(frame);
    view->backgroundColor = UIColor::whiteColor();
    view->addSubview(view->label());
    view->addSubview(view->progressView());
    return view;
}

std::shared_ptr<UILabel> BOXSampleProgressView::label() {
    if (!label_) {
        label_ = std::make_shared<UILabel>(CGRect{{0, 4}, {frame().size.width, 16}});
        label_->textAlignment = NSTextAlignment::center;
        label_->font = UIFont::systemFontOfSize(12);
        label_->text = "API Operation Progress";
    }
    return label_;
}

std::shared_ptr<UIProgressView> BOXSampleProgressView::progressView() {
    if (!progressView_) progressView_ = std::make_shared<UIProgressView>(CGRect{{0, 0}, {250, 20}});
    return progressView_;
}

void BOXSampleProgressView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGPoint middle = center();
    progressView()->setCenter(CGPoint{middle.x, middle.y + 5});
}

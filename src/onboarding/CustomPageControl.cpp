#include "onboarding/CustomPageControl.h"

#include "platform/uikit/UIDevice.h"

#include <algorithm>

namespace {
bool onPhone() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::phone;
}
} // namespace

CustomPageControl::CustomPageControl(CGRect frame)
    : UIView(frame), stackView(std::make_shared<UIStackView>()) {
    setupStackView();
}

void CustomPageControl::setupStackView() {
    stackView->axis = UILayoutConstraintAxis::horizontal;
    stackView->spacing = 6;
    stackView->alignment = UIStackViewAlignment::center;
    stackView->distribution = UIStackViewDistribution::equalSpacing;
    addSubview(stackView);
}

void CustomPageControl::setupIndicators() {
    for (const auto& dot : indicators) {
        stackView->removeArrangedSubview(dot);
        dot->removeFromSuperview();
    }
    indicators.clear();
    widthConstraints.clear();
    heightConstraints_.clear();
    const CGFloat side = onPhone() ? 8 : 14;
    for (int page = 0; page < numberOfPages; ++page) {
        auto dot = std::make_shared<UIView>(CGRectMake(0, 0, side, side));
        dot->backgroundColor = inactiveColor;
        widthConstraints.push_back(std::make_shared<NSLayoutConstraint>(side));
        heightConstraints_.push_back(std::make_shared<NSLayoutConstraint>(side));
        stackView->addArrangedSubview(dot);
        indicators.push_back(dot);
    }
    updateIndicators();
}

void CustomPageControl::updateIndicators() {
    for (std::size_t index = 0; index < indicators.size(); ++index) {
        const bool current = static_cast<int>(index) == currentPage;
        indicators[index]->backgroundColor = current ? activeColor : inactiveColor;
        widthConstraints[index]->constant = onPhone() ? (current ? 20 : 12) : (current ? 32 : 18);
        indicators[index]->layer().cornerRadius = onPhone() ? 4 : 7;
    }
    accessibilityLabel = "Page " + std::to_string(currentPage + 1) + " of " + std::to_string(numberOfPages);
    // The widths change over 0.3 s on a phone; here at once.
    animateWithDuration(0.3, [this] {
        setNeedsLayout();
        layoutIfNeeded();
    });
}

void CustomPageControl::layoutSubviews() {
    CGFloat width = 0;
    CGFloat height = 0;
    for (std::size_t index = 0; index < indicators.size(); ++index) {
        width += widthConstraints[index]->constant + (index > 0 ? stackView->spacing : 0);
        height = std::max(height, heightConstraints_[index]->constant);
    }
    stackView->setFrame(
        CGRectMake((bounds().width() - width) / 2, (bounds().height() - height) / 2, width, height));
    CGFloat x = 0;
    for (std::size_t index = 0; index < indicators.size(); ++index) {
        const CGFloat dotHeight = heightConstraints_[index]->constant;
        indicators[index]->setFrame(
            CGRectMake(x, (height - dotHeight) / 2, widthConstraints[index]->constant, dotHeight));
        x += widthConstraints[index]->constant + stackView->spacing;
    }
}

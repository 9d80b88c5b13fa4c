#include "onboarding/IntroNibs.h"

#include "onboarding/IntroCell.h"
#include "onboarding/IntroVC.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"

namespace {
std::shared_ptr<UIButton> button(CGRect frame, const char* identifier) {
    auto made = std::make_shared<UIButton>(UIButtonType::system, frame);
    made->accessibilityIdentifier = identifier;
    return made;
}

std::shared_ptr<UILabel> introLabel(CGRect frame, const char* identifier, UIFont font, int lines) {
    auto made = std::make_shared<UILabel>(frame);
    made->accessibilityIdentifier = identifier;
    made->font = font;
    made->numberOfLines = lines;
    made->textAlignment = NSTextAlignment::center;
    return made;
}

std::vector<std::shared_ptr<UIView>> buildIntroScreen(UIViewController* owner) {
    auto screen = std::dynamic_pointer_cast<IntroVC>(owner ? owner->shared_from_this() : nullptr);
    if (!screen) return {};
    const CGRect bounds = UIScreen::mainScreen().bounds();
    const CGFloat width = bounds.width();
    const CGFloat height = bounds.height();
    auto view = std::make_shared<UIView>(bounds);

    screen->skipButton = button(CGRectMake(width - 100, 50, 80, 40), "intro.skipButton");
    screen->skipButton->addTarget(screen, &IntroVC::skipClick, "skipClick:", UIControlEventTouchUpInside);
    view->addSubview(screen->skipButton);

    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->scrollDirection = UICollectionViewScrollDirection::horizontal;
    layout->minimumLineSpacing = 0;
    layout->minimumInteritemSpacing = 0;
    screen->collectionView =
        std::make_shared<UICollectionView>(CGRectMake(0, 100, width, height - 400), layout);
    screen->collectionView->accessibilityIdentifier = "intro.pages";
    view->addSubview(screen->collectionView);

    screen->customPageControl = std::make_shared<CustomPageControl>(CGRectMake(0, height - 290, width, 20));
    screen->customPageControl->accessibilityIdentifier = "intro.pageControl";
    view->addSubview(screen->customPageControl);

    // Until the page changes, the labels show the first page, as laid out here.
    const auto& first = screen->introData.front();
    auto title = introLabel(CGRectMake(24, height - 255, width - 48, 30), "intro.title",
                            UIFont::boldSystemFontOfSize(24), 1);
    title->text = first.title;
    auto description = introLabel(CGRectMake(24, height - 215, width - 48, 80), "intro.description",
                                  UIFont::systemFontOfSize(16), 0);
    description->text = first.description;
    view->addSubview(title);
    view->addSubview(description);
    screen->titleLabel = title;
    screen->descriptionLabel = description;

    auto previous = button(CGRectMake(24, height - 110, 100, 50), "intro.previousButton");
    previous->setImage(UIImage::imageNamed("back_nav"), UIControlStateNormal);
    previous->accessibilityLabel = "Previous page";
    previous->addTarget(screen, &IntroVC::preClick, "preClick:", UIControlEventTouchUpInside);
    view->addSubview(previous);

    screen->nextButton = button(CGRectMake(width - 174, height - 110, 150, 50), "intro.nextButton");
    screen->nextButton->addTarget(screen, &IntroVC::nextClick, "nextClick:", UIControlEventTouchUpInside);
    view->addSubview(screen->nextButton);
    return {view};
}

std::vector<std::shared_ptr<UIView>> buildIntroCell(UIViewController*) {
    const CGRect bounds = UIScreen::mainScreen().bounds();
    auto cell = std::make_shared<IntroCell>(CGRectMake(0, 0, bounds.width(), bounds.height() - 400));
    cell->imageView = std::make_shared<UIImageView>(cell->bounds(), nullptr);
    cell->imageView->accessibilityIdentifier = "intro.picture";
    cell->imageView->contentMode = UIViewContentMode::scaleAspectFit;
    cell->contentView()->addSubview(cell->imageView);
    return {cell};
}
} // namespace

void registerIntroNibs() {
    UINib::registerNib("IntroVC", buildIntroScreen);
    UINib::registerNib("IntroCell", buildIntroCell);
}

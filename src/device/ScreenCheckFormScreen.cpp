#include "device/ScreenCheckFormScreen.h"

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIScreen.h"

#include <array>
#include <cmath>

namespace {
const std::array<const char*, 3> pageNames = {"one", "two", "three"};

std::shared_ptr<UIButton> titledButton(const std::string& title, const std::string& identifier,
                                       CGRect frame) {
    auto button = UIButton::buttonWithType(UIButtonType::system);
    button->setFrame(frame);
    button->setTitle(title, UIControlStateNormal);
    button->accessibilityIdentifier = identifier;
    return button;
}
} // namespace

void ScreenCheckFormScreen::viewDidLoad() {
    setTitle("Form");
    const auto self = sharedAs<ScreenCheckFormScreen>();
    name_ = std::make_shared<UITextField>(CGRectMake(20, 100, 300, 40));
    name_->placeholder = "Name";
    name_->accessibilityIdentifier = "check.formName";
    name_->delegate = self;
    view()->addSubview(name_);
    saved_ = std::make_shared<UILabel>(CGRectMake(20, 140, 300, 30));
    saved_->accessibilityIdentifier = "check.saved";
    view()->addSubview(saved_);

    slider_ = std::make_shared<UISlider>(CGRectMake(20, 180, 300, 30));
    slider_->minimumValue = 5;
    slider_->maximumValue = 60;
    slider_->setValue(10);
    slider_->accessibilityIdentifier = "check.rewind";
    slider_->addTarget(self, &ScreenCheckFormScreen::slid, "slid:", UIControlEventValueChanged);
    view()->addSubview(slider_);
    sliderValue_ = std::make_shared<UILabel>(CGRectMake(20, 210, 300, 30));
    view()->addSubview(sliderValue_);
    slid();

    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->scrollDirection = UICollectionViewScrollDirection::horizontal;
    layout->minimumLineSpacing = 0;
    pages_ = std::make_shared<UICollectionView>(CGRectMake(0, 250, 100, 200), layout);
    pages_->accessibilityIdentifier = "check.pages";
    pages_->pagingEnabled = true;
    pages_->registerClass<UICollectionViewCell>("Page");
    pages_->dataSource = self;
    pages_->delegate = self;
    view()->addSubview(pages_);
    pageShown_ = std::make_shared<UILabel>(CGRectMake(20, 460, 300, 30));
    pageShown_->text = "Showing page one";
    view()->addSubview(pageShown_);

    auto uploadButton = titledButton("Upload", "check.upload", CGRectMake(20, 500, 150, 44));
    uploadButton->addTarget(self, &ScreenCheckFormScreen::upload, "upload:", UIControlEventTouchUpInside);
    view()->addSubview(uploadButton);
    backgroundObserver_ = NSNotificationCenter::defaultCenter().addObserver(
        std::weak_ptr<ScreenCheckFormScreen>(self), &ScreenCheckFormScreen::lock,
        UIApplicationDidEnterBackgroundNotification);
}

void ScreenCheckFormScreen::viewDidLayoutSubviews() {
    const CGRect frame = pages_->frame();
    pages_->setFrame(CGRectMake(0, frame.minY(), view()->bounds().width(), frame.height()));
}

bool ScreenCheckFormScreen::textFieldShouldReturn(UITextField& field) {
    saved_->text = "Saved " + field.text;
    return true;
}

void ScreenCheckFormScreen::slid() {
    sliderValue_->text = "Rewind " + std::to_string(std::lround(slider_->value())) + " sec";
}

int ScreenCheckFormScreen::numberOfItemsInSection(UICollectionView&, int) {
    return static_cast<int>(pageNames.size());
}

std::shared_ptr<UICollectionViewCell>
ScreenCheckFormScreen::cellForItemAtIndexPath(UICollectionView& view, const IndexPath& indexPath) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier("Page", indexPath);
    auto label = std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(1));
    if (!label) {
        label = std::make_shared<UILabel>(CGRectMake(10, 10, 200, 30));
        label->tag = 1;
        cell->contentView()->addSubview(label);
    }
    label->text = std::string("Page ") + pageNames[static_cast<std::size_t>(indexPath.row)];
    return cell;
}

CGSize ScreenCheckFormScreen::sizeForItemAtIndexPath(UICollectionView& view, UICollectionViewFlowLayout&,
                                                     const IndexPath&) {
    return view.bounds().size;
}

void ScreenCheckFormScreen::scrollViewDidEndDecelerating(UIScrollView& view) {
    pageShown_->text = std::string("Showing page ") + pageNames[static_cast<std::size_t>(view.currentPage())];
}

void ScreenCheckFormScreen::upload() {
    auto alert = UIAlertController::alertControllerWithTitle("Uploading", "1 of 2 files",
                                                             UIAlertControllerStyle::alert);
    auto bar = std::make_shared<UIProgressView>(CGRectMake(10, 80, 250, 2));
    bar->setProgress(0.4f);
    bar->accessibilityIdentifier = "check.uploadProgress";
    alert->view()->addSubview(bar);
    std::weak_ptr<ScreenCheckFormScreen> weakSelf = sharedAs<ScreenCheckFormScreen>();
    alert->addAction(
        UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel, [weakSelf](UIAlertAction&) {
            if (auto self = weakSelf.lock()) self->cancelUpload();
        }));
    presentViewController(alert, true);

    progressDisplay_ = std::make_shared<UIView>(CGRectMake(95, 372, 200, 100));
    progressDisplay_->accessibilityIdentifier = "check.progressDisplay";
    auto spinner = std::make_shared<UIActivityIndicatorView>();
    spinner->startAnimating();
    progressDisplay_->addSubview(spinner);
    auto label = std::make_shared<UILabel>(CGRectMake(10, 60, 180, 30));
    label->text = "Uploading...";
    progressDisplay_->addSubview(label);
    if (auto window = view()->window()) window->addSubview(progressDisplay_);
}

void ScreenCheckFormScreen::cancelUpload() {
    if (progressDisplay_) progressDisplay_->removeFromSuperview();
    progressDisplay_.reset();
}

void ScreenCheckFormScreen::lock(const NSNotification&) {
    if (lockWindow_ && lockWindow_->isVisible()) return;
    lockWindow_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    lockWindow_->windowLevel = UIWindowLevelAlert + 1;
    lockWindow_->accessibilityIdentifier = "check.lockWindow";
    auto lockScreen = std::make_shared<UIViewController>();
    lockScreen->setTitle("Locked");
    auto unlockButton = titledButton("Unlock", "check.unlock", CGRectMake(20, 100, 150, 44));
    unlockButton->addTarget(sharedAs<ScreenCheckFormScreen>(), &ScreenCheckFormScreen::unlock,
                            "unlock:", UIControlEventTouchUpInside);
    lockScreen->view()->addSubview(unlockButton);
    lockWindow_->setRootViewController(lockScreen);
    lockWindow_->makeKeyAndVisible();
}

void ScreenCheckFormScreen::unlock() {
    if (lockWindow_) lockWindow_->setHidden(true);
}

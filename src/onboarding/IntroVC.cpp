#include "onboarding/IntroVC.h"

#include "library/HomeVC.h"
#include "onboarding/IntroCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIWindow.h"
#include "shared/UIColorExtensions.h"

namespace {
const char* const cellIdentifier = "IntroCell";

std::vector<IntroItem> pages() {
    return {
        {"One-Tap Recording",
         "Start recording crystal-clear audio instantly with \njust one tap. Perfect for meetings, notes, "
         "and ideas.\n",
         "intro_1", "intro_1_ipad"},
        {"Pause & Resume",
         "Pause, resume, or continue recording without \nmissing a moment\u2014even while multitasking. \n",
         "intro_2", "intro_2_ipad"},
        {"Organize, Play & Share",
         "Manage recordings neatly, control playback speed, \nand share or save files securely anytime. \n",
         "intro_3", "intro_3_ipad"},
        {"Loved by Recorders",
         "Thousands of users trust this app for clear, \nhigh quality MP3 recordings. \n", "intro_4",
         "intro_4_ipad"},
    };
}
} // namespace

IntroVC::IntroVC() : UIViewController("IntroVC"), introData(pages()) {}

void IntroVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    skipButton->setTitle("Skip", UIControlStateNormal);
    collectionView->registerNib(UINib::nibWithNibName(cellIdentifier), cellIdentifier);
    collectionView->delegate = sharedAs<IntroVC>();
    collectionView->dataSource = sharedAs<IntroVC>();
    collectionView->pagingEnabled = true;
    collectionView->bounces = false;

    customPageControl->numberOfPages = static_cast<int>(introData.size());
    customPageControl->setupIndicators();
    customPageControl->currentPage = 0;
    customPageControl->updateIndicators();

    collectionView->collectionViewLayout()->estimatedItemSize = CGSize{0, 0};
    collectionView->reloadData();
    updateButtons();
}

void IntroVC::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
}

void IntroVC::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void IntroVC::updateButtons() {
    const bool lastPage = currentIndex == static_cast<int>(introData.size()) - 1;
    nextButton->setTitle(lastPage ? "Let\u2019s Start" : "Next", UIControlStateNormal);
    customPageControl->currentPage = currentIndex;
    customPageControl->updateIndicators();
    skipButton->hidden = lastPage;
}

void IntroVC::updateLabels(int index) {
    const auto& item = introData[static_cast<std::size_t>(index)];
    if (auto label = titleLabel.lock()) label->text = item.title;
    if (auto label = descriptionLabel.lock()) label->text = item.description;
}

void IntroVC::showPage(int index) {
    currentIndex = index;
    collectionView->scrollToItemAtIndexPath(IndexPath{index, 0},
                                            UICollectionViewScrollPosition::centeredHorizontally, true);
    updateLabels(index);
    updateButtons();
}

void IntroVC::nextClick() {
    if (currentIndex >= static_cast<int>(introData.size()) - 1) {
        showHomeScreen();
        return;
    }
    showPage(currentIndex + 1);
}

void IntroVC::preClick() {
    if (currentIndex <= 0) return;
    showPage(currentIndex - 1);
}

void IntroVC::skipClick() {
    showHomeScreen();
}

void IntroVC::scrollViewDidEndDecelerating(UIScrollView&) {
    const CGRect visible = collectionView->visibleRect();
    const auto found = collectionView->indexPathForItemAtPoint(CGPoint{visible.midX(), visible.midY()});
    if (!found) return;
    currentIndex = found->row;
    updateLabels(currentIndex);
    updateButtons();
}

int IntroVC::numberOfItemsInSection(UICollectionView&, int) {
    return static_cast<int>(introData.size());
}

std::shared_ptr<UICollectionViewCell> IntroVC::cellForItemAtIndexPath(UICollectionView& view,
                                                                      const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<IntroCell>(
        view.dequeueReusableCellWithReuseIdentifier(cellIdentifier, indexPath));
    if (cell) cell->configure(introData[static_cast<std::size_t>(indexPath.row)]);
    return cell;
}

CGSize IntroVC::sizeForItemAtIndexPath(UICollectionView& view, UICollectionViewFlowLayout&,
                                       const IndexPath&) {
    return view.bounds().size;
}

void IntroVC::showHomeScreen() {
    ASSERT_MAIN_THREAD();
    auto home = std::dynamic_pointer_cast<HomeVC>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("HomeVC"));
    if (!home) return;
    auto navigation = UINavigationController::initWithRootViewController(home);
    navigation->setNavigationBarHidden(false);
    auto& bar = *navigation->navigationBar();
    bar.barTintColor = initWithHex("dadada");
    UINavigationBarAppearance appearance;
    appearance.configureWithOpaqueBackground();
    appearance.backgroundColor = initWithHex("dadada");
    bar.standardAppearance = appearance;
    bar.scrollEdgeAppearance = appearance;
    bar.translucent = false;
    auto delegate = UIApplication::sharedApplication().delegate();
    auto window = delegate ? delegate->window() : nullptr;
    if (!window) return;
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
}

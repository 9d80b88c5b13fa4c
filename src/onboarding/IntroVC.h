#pragma once

#include "onboarding/CustomPageControl.h"
#include "onboarding/IntroItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISplitViewControllerDelegate.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <vector>

// Four onboarding pages, one after the other, in a horizontally paging collection view, with the current
// page's title and description under it, page dots, Skip, Next (on the last page "Let’s Start") and a way
// back one page. Skip, or Next on the last page, makes a new home screen in a navigation controller the
// window's root; the onboarding goes with the old root. Its layout is the nib "IntroVC" (IntroNibs.h).
// Nothing in the application opens it; the device's "onboarding" command does.
//
// Main thread only.
class IntroVC : public UIViewController,
                public UICollectionViewDataSource,
                public UICollectionViewDelegateFlowLayout,
                public UISplitViewControllerDelegate {
  public:
    IntroVC();

    // Outlets, wired by the nib.
    std::shared_ptr<UICollectionView> collectionView;
    std::shared_ptr<UIButton> skipButton;
    std::shared_ptr<UIButton> nextButton;
    std::weak_ptr<UILabel> titleLabel;
    std::weak_ptr<UILabel> descriptionLabel;
    std::shared_ptr<CustomPageControl> customPageControl;

    const std::vector<IntroItem> introData;
    int currentIndex = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // -- actions --
    void skipClick();
    void nextClick();
    void preClick();

    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

    // -- collection view --
    int numberOfItemsInSection(UICollectionView& collectionView, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& collectionView,
                                                                 const IndexPath& indexPath) override;
    CGSize sizeForItemAtIndexPath(UICollectionView& collectionView, UICollectionViewFlowLayout& layout,
                                  const IndexPath& indexPath) override;

    virtual void updateButtons();
    virtual void updateLabels(int index);
    void showHomeScreen();

  private:
    void showPage(int index);
};

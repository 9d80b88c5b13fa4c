#pragma once

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <memory>

// A screen of the screen check: a name field that is kept on Return, a slider, three pages to swipe, an
// upload that shows its progress in an alert and in a display over the window, and a lock window raised
// above alerts whenever the application goes to the background.
class ScreenCheckFormScreen : public UIViewController,
                              public UITextFieldDelegate,
                              public UICollectionViewDataSource,
                              public UICollectionViewDelegateFlowLayout {
  public:
    void viewDidLoad() override;
    // The pages span the screen's width, whatever its size.
    void viewDidLayoutSubviews() override;

    bool textFieldShouldReturn(UITextField& field) override;
    int numberOfItemsInSection(UICollectionView&, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view,
                                                                 const IndexPath& indexPath) override;
    CGSize sizeForItemAtIndexPath(UICollectionView& view, UICollectionViewFlowLayout&,
                                  const IndexPath&) override;
    void scrollViewDidEndDecelerating(UIScrollView& view) override;

  private:
    void slid();
    void upload();
    void cancelUpload();
    void lock(const NSNotification&);
    void unlock();

    std::shared_ptr<UITextField> name_;
    std::shared_ptr<UILabel> saved_;
    std::shared_ptr<UISlider> slider_;
    std::shared_ptr<UILabel> sliderValue_;
    std::shared_ptr<UICollectionView> pages_;
    std::shared_ptr<UILabel> pageShown_;
    std::shared_ptr<UIView> progressDisplay_;
    std::shared_ptr<UIWindow> lockWindow_;
    NSNotificationCenter::ObserverToken backgroundObserver_;
};

#include "onboarding/IntroVC.h"

#include "app/AppDelegate.h"
#include "app/ApplicationResources.h"
#include "library/HomeVC.h"
#include "onboarding/IntroCell.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationController.h"
#include "support/DataFolderTest.h"
#include "support/ScreenDriver.h"

#include <gtest/gtest.h>

namespace {

// The onboarding as the device shows it: the main window's screen, in a navigation controller, with the
// application delegate's window to return to.
class IntroVCTest : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        registerApplicationResources();
        intro = std::make_shared<IntroVC>();
        window = driver.show(intro, ScreenDriver::Wrapping::navigationController);
        delegate = std::make_shared<WindowOwner>(window);
        UIApplication::sharedApplication().launch(delegate);
    }

    struct WindowOwner : UIApplicationDelegate {
        explicit WindowOwner(std::shared_ptr<UIWindow> window) : window_(std::move(window)) {}
        std::shared_ptr<UIWindow> window() const override { return window_; }
        std::shared_ptr<UIWindow> window_;
    };

    std::string titleShown() const { return intro->titleLabel.lock()->text; }
    std::string nextTitle() const { return intro->nextButton->currentTitle(); }

    ScreenDriver driver;
    std::shared_ptr<IntroVC> intro;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<WindowOwner> delegate;
};

TEST_F(IntroVCTest, NextAndPreviousWalkThePagesAndTheLastOneReadsLetsStart) {
    EXPECT_TRUE(intro->navigationController()->isNavigationBarHidden());
    EXPECT_EQ(intro->skipButton->currentTitle(), "Skip");
    EXPECT_EQ(titleShown(), "One-Tap Recording") << "as laid out";
    EXPECT_EQ(nextTitle(), "Next");
    ASSERT_TRUE(driver.tap("intro.previousButton"));
    EXPECT_EQ(intro->currentIndex, 0) << "previous on the first page does nothing";

    ASSERT_TRUE(driver.tap("intro.nextButton"));
    EXPECT_EQ(intro->currentIndex, 1);
    EXPECT_EQ(titleShown(), "Pause & Resume");
    EXPECT_EQ(intro->collectionView->currentPage(), 1);
    ASSERT_TRUE(driver.tap("intro.nextButton"));
    ASSERT_TRUE(driver.tap("intro.nextButton"));
    EXPECT_EQ(titleShown(), "Loved by Recorders");
    EXPECT_EQ(nextTitle(), "Let\u2019s Start");
    EXPECT_TRUE(intro->skipButton->hidden);

    ASSERT_TRUE(driver.tap("intro.previousButton"));
    EXPECT_EQ(titleShown(), "Organize, Play & Share");
    EXPECT_EQ(nextTitle(), "Next");
    EXPECT_FALSE(intro->skipButton->hidden);
}

TEST_F(IntroVCTest, ASwipeSetsThePageFromWhatShowsAndTheDotsFollow) {
    ASSERT_TRUE(driver.page(TouchInput::PageStep::number, 3));
    EXPECT_EQ(intro->currentIndex, 2);
    EXPECT_EQ(titleShown(), "Organize, Play & Share");
    const auto& dots = intro->customPageControl->indicators;
    ASSERT_EQ(dots.size(), 4u);
    for (std::size_t index = 0; index < dots.size(); ++index) {
        EXPECT_EQ(dots[index]->frame().width(), index == 2 ? 20 : 12) << index;
        EXPECT_EQ(dots[index]->frame().height(), 8);
        EXPECT_EQ(dots[index]->backgroundColor,
                  index == 2 ? UIColor::whiteColor() : UIColor::colorWithWhite(1, 0.4));
    }
    EXPECT_EQ(intro->customPageControl->accessibilityLabel, "Page 3 of 4");

    // A swipe that comes to rest where no page lies at the centre changes nothing.
    intro->collectionView->setContentOffset(CGPoint{intro->collectionView->bounds().width() * 3.6, 0});
    intro->scrollViewDidEndDecelerating(*intro->collectionView);
    EXPECT_EQ(intro->currentIndex, 2);
}

TEST_F(IntroVCTest, SkipAndTheLastNextLeaveANewHomeScreenAsTheWindowsRoot) {
    for (const bool skip : {true, false}) {
        if (!skip) {
            intro = std::make_shared<IntroVC>();
            window->setRootViewController(UINavigationController::initWithRootViewController(intro));
            driver.settle();
            for (int page = 0; page < 3; ++page)
                ASSERT_TRUE(driver.tap("intro.nextButton"));
        }
        ASSERT_TRUE(driver.tap(skip ? "intro.skipButton" : "intro.nextButton"));
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(window->rootViewController());
        ASSERT_TRUE(navigation);
        EXPECT_TRUE(std::dynamic_pointer_cast<HomeVC>(navigation->topViewController()));
        EXPECT_FALSE(navigation->isNavigationBarHidden());
        EXPECT_FALSE(navigation->navigationBar()->translucent);
        ASSERT_TRUE(navigation->navigationBar()->standardAppearance);
        EXPECT_TRUE(navigation->navigationBar()->standardAppearance->opaqueBackground);
        EXPECT_TRUE(window->isKeyWindow());
    }
}

TEST_F(IntroVCTest, APadShowsThePadPicture) {
    auto cell = std::dynamic_pointer_cast<IntroCell>(
        UINib::nibWithNibName("IntroCell")->firstViewOfClass<IntroCell>(nullptr));
    ASSERT_TRUE(cell);
    cell->configure(intro->introData[1]);
    EXPECT_EQ(cell->imageView->image->name(), "intro_2");
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::pad);
    cell->configure(intro->introData[1]);
    EXPECT_EQ(cell->imageView->image->name(), "intro_2_ipad");
    cell->configure(IntroItem{"t", "d", "intro_3", std::nullopt});
    EXPECT_EQ(cell->imageView->image->name(), "intro_3");
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::phone);
}

} // namespace

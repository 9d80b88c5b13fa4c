#include "shared/ViewControllerExtensions.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/TableEmptyState.h"
#include "support/ScreenDriver.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(ViewControllerExtensionsTest, TopMostAlertLandsOnTheLastPresentedController) {
    ScreenDriver driver;
    auto home = std::make_shared<UIViewController>();
    driver.show(home, ScreenDriver::Wrapping::navigationController);
    auto sheet = std::make_shared<UIViewController>();
    home->presentViewController(sheet, false);
    auto picker = std::make_shared<UIViewController>();
    sheet->presentViewController(picker, false);

    showTopMostAlert("Error", "Could not restore file: x");
    auto alert = driver.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->presentingViewController(), picker);
    EXPECT_EQ(*alert->message, "Could not restore file: x");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title, "Ok");
    EXPECT_EQ(alert->actions()[0]->style, UIAlertActionStyle::cancel);
}

TEST(ViewControllerExtensionsTest, TopMostAlertShowsNothingWithoutAWindow) {
    ScreenDriver driver;
    showTopMostAlert("Error", "nobody sees this");
    EXPECT_FALSE(driver.alert());
}

TEST(ViewControllerExtensionsTest, ModalTestFollowsItsRules) {
    ScreenDriver driver;
    auto root = std::make_shared<UIViewController>();
    auto navigation = UINavigationController::initWithRootViewController(root);
    driver.show(navigation);
    auto pushed = std::make_shared<UIViewController>();
    navigation->pushViewController(pushed, false);
    EXPECT_FALSE(isModal(*root)) << "the root of a window's navigation controller";
    EXPECT_FALSE(isModal(*pushed));

    auto presentedRoot = std::make_shared<UIViewController>();
    auto presentedNavigation = UINavigationController::initWithRootViewController(presentedRoot);
    pushed->presentViewController(presentedNavigation, false);
    auto deeper = std::make_shared<UIViewController>();
    presentedNavigation->pushViewController(deeper, false);
    EXPECT_TRUE(isModal(*presentedRoot)) << "first of a presented navigation controller";
    EXPECT_TRUE(isModal(*deeper)) << "inside a presented navigation controller";

    auto lone = std::make_shared<UIViewController>();
    EXPECT_TRUE(isModal(*lone)) << "no navigation controller and no presenter: both sides are absent";
}

TEST(TableEmptyStateTest, EmptyStateAppearsWithItsTextsAndGoesWhenThereIsSomethingToShow) {
    UITableView table(CGRectMake(0, 0, 390, 700));
    showEmptyState(table, UIImage::imageNamed("no_recording"), "No Recordings Yet",
                   "Tap the record button to create your first audio file.", -100);
    ASSERT_TRUE(table.backgroundView);
    EXPECT_EQ(table.separatorStyle, UITableViewCellSeparatorStyle::none);
    std::vector<std::string> texts;
    std::shared_ptr<UIImageView> image;
    const auto& container = table.backgroundView->subviews().at(0);
    for (const auto& view : container->subviews()) {
        if (auto label = std::dynamic_pointer_cast<UILabel>(view)) texts.push_back(label->text);
        if (auto found = std::dynamic_pointer_cast<UIImageView>(view)) image = found;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"No Recordings Yet",
                                               "Tap the record button to create your first audio file."}));
    ASSERT_TRUE(image);
    EXPECT_LE(image->frame().width(), 150);
    EXPECT_LE(image->frame().height(), 150);
    EXPECT_DOUBLE_EQ(container->center().y, table.bounds().midY() - 100) << "a negative offset moves it up";

    const std::vector<int> oneFolder{1};
    const std::vector<int> noFiles;
    updateEmptyMessageWithTableView(table, oneFolder, noFiles);
    EXPECT_FALSE(table.backgroundView);
    EXPECT_EQ(table.separatorStyle, UITableViewCellSeparatorStyle::none);

    updateEmptyMessageWithTableView(table, noFiles, noFiles);
    ASSERT_TRUE(table.backgroundView);
    auto label = std::dynamic_pointer_cast<UILabel>(table.backgroundView->subviews().at(0)->subviews().at(1));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, "No Files");
}

} // namespace

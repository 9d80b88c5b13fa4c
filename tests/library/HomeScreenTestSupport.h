#pragma once

#include "app/AppDelegate.h"
#include "library/HomeVC.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/ScreenDriver.h"

#include <memory>
#include <string>
#include <vector>

// A home screen (or trash screen) from the storyboard, shown by the screen driver in a navigation
// controller, over a fresh data folder. A tapped recording opens the player's own scene.
class HomeScreenTest : public DataFolderTest {
  protected:
    enum class Screen { home, trash };

    void SetUp() override;
    // Waits for the iCloud kit's work the screen started, so none of it outlives the test's data folder.
    void TearDown() override;

    std::shared_ptr<HomeVC> show(Screen screen = Screen::home);
    std::string local(const std::string& name) const { return documents() + "/" + name; }
    std::string trash(const std::string& name) const { return documents() + "/Deleted/" + name; }

    // The row's title, or "" for a row that does not exist.
    std::string titleOfRow(int row, int section = 0);
    std::vector<std::string> titlesOfSection(int section = 0);
    // The row's detail line (date, duration, size), or "" for a row that does not exist.
    std::string detailOfRow(int row, int section = 0);
    std::string headerText(int section);
    std::shared_ptr<UIButton> moreButtonOfRow(int row, int section = 0);
    // Every label text inside the table's background view (its empty state).
    std::vector<std::string> emptyStateTexts();
    void search(const std::string& text);

    ConsoleCapture console;
    ScreenDriver driver;
    std::shared_ptr<HomeVC> home;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<AppDelegate> delegate;
};

// The texts of every label in the view tree, depth first.
std::vector<std::string> labelTexts(const UIView& view);

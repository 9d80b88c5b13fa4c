#pragma once

#include "library/HomeVC.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"

#include <memory>
#include <string>
#include <vector>

// A home screen (or trash screen) from the storyboard, shown in a navigation controller as the root of a
// visible window, over a fresh data folder. A player scene that only records what it was handed stands
// in for the player.
class HomeScreenTest : public DataFolderTest {
  protected:
    enum class Screen { home, trash };

    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<HomeVC> show(Screen screen = Screen::home);
    // Runs what the models queued on the main queue.
    void settle();
    std::string local(const std::string& name) const { return documents() + "/" + name; }
    std::string trash(const std::string& name) const { return documents() + "/Deleted/" + name; }

    // The row's title, or "" for a row that does not exist.
    std::string titleOfRow(int row, int section = 0);
    std::vector<std::string> titlesOfSection(int section = 0);
    std::string headerText(int section);
    std::shared_ptr<UIButton> moreButtonOfRow(int row, int section = 0);
    // The alert or sheet on top, if any.
    std::shared_ptr<UIAlertController> alertOnTop() const;
    // Every label text inside the table's background view (its empty state).
    std::vector<std::string> emptyStateTexts();
    void search(const std::string& text);

    ConsoleCapture console;
    std::shared_ptr<HomeVC> home;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
};

// The texts of every label in the view tree, depth first.
std::vector<std::string> labelTexts(const UIView& view);

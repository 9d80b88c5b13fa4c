#include "foundation/TableEmptyState.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "support/ScreenDriver.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A list screen: a header, one row per name with an options button, swipe to delete, empty state.
class ListScreen : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
  public:
    std::vector<std::string> names{"talk", "interview"};
    std::shared_ptr<UITableView> table;

    void viewDidLoad() override {
        setTitle("Recordings");
        table = std::make_shared<UITableView>(view()->bounds());
        table->accessibilityIdentifier = "home.fileTable";
        table->dataSource = sharedAs<ListScreen>();
        table->delegate = sharedAs<ListScreen>();
        view()->addSubview(table);
    }
    int numberOfRowsInSection(UITableView&, int) override { return static_cast<int>(names.size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                           const IndexPath& path) override {
        auto cell = tableView.dequeueReusableCellWithIdentifier("DefaultCell");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::subtitle, "DefaultCell");
        cell->textLabel()->text = names[static_cast<std::size_t>(path.row)];
        auto more = UIButton::buttonWithType(UIButtonType::system);
        more->setImage(UIImage::systemImageNamed("ellipsis.circle"), UIControlStateNormal);
        more->accessibilityIdentifier = "home.cell.more." + std::to_string(path.row);
        more->accessibilityLabel = "More options";
        cell->accessoryView = more;
        return cell;
    }
    CGFloat heightForHeaderInSection(UITableView&, int) override { return names.empty() ? 0 : 45; }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, int) override {
        auto header = std::make_shared<UIView>();
        auto label = std::make_shared<UILabel>();
        label->text = "Local Recording's";
        header->addSubview(label);
        return header;
    }
    bool canEditRowAtIndexPath(UITableView&, const IndexPath&) override { return true; }
    void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle,
                            const IndexPath& path) override {
        names.erase(names.begin() + path.row);
        tableView.deleteRowsAtIndexPaths({path}, UITableViewRowAnimation::fade);
        if (names.empty())
            showEmptyState(tableView, UIImage::imageNamed("no_recording"), "No Recordings Yet", "Tap record",
                           -100);
    }
};

TEST(ScreenPrinterTest, TableRowsSwipeActionsAndTheEmptyStateReadAsTheDevicePrintsThem) {
    ScreenDriver driver;
    auto screen = std::make_shared<ListScreen>();
    driver.show(screen, ScreenDriver::Wrapping::navigationController);
    EXPECT_EQ(driver.screenText(), "== Recordings ==\n"
                                   "table (home.fileTable)\n"
                                   "  section 0: Local Recording's\n"
                                   "   row 0 0: talk | button [More options] (home.cell.more.0)\n"
                                   "   row 0 1: interview | button [More options] (home.cell.more.1)\n");
    EXPECT_TRUE(driver.find<UIButton>("home.cell.more.1"));

    ASSERT_TRUE(driver.swipeRow(0, 0));
    EXPECT_NE(driver.screenText().find("swipe: (Delete) destructive"), std::string::npos);
    ASSERT_TRUE(driver.chooseMenuItem("Delete"));
    ASSERT_TRUE(driver.swipeRow(0, 0));
    ASSERT_TRUE(driver.chooseMenuItem("Delete"));
    EXPECT_EQ(driver.screenText(), "== Recordings ==\n"
                                   "table (home.fileTable)\n"
                                   "  empty: \"No Recordings Yet\" / \"Tap record\"\n");
}

TEST(ScreenPrinterTest, ANameCannotClearTheTerminalOrPassForAnotherRow) {
    ScreenDriver driver;
    auto screen = std::make_shared<ListScreen>();
    screen->names = {"take\x1b[2J\x1b[H\n   row 0 9: fake", "caf\xe9"};
    driver.show(screen, ScreenDriver::Wrapping::navigationController);
    EXPECT_EQ(driver.screenText(),
              "== Recordings ==\n"
              "table (home.fileTable)\n"
              "  section 0: Local Recording's\n"
              "   row 0 0: take\\e[2J\\e[H\\n   row 0 9: fake | button [More options] (home.cell.more.0)\n"
              "   row 0 1: caf\\xe9 | button [More options] (home.cell.more.1)\n");
}

} // namespace

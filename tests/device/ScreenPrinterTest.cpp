#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "shared/TableEmptyState.h"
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

// The rows a person sees in a table's window: which ones, with the count out of view.
std::vector<std::string> rowLines(const std::string& screen) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < screen.size()) {
        const auto end = screen.find('\n', start);
        const std::string line = screen.substr(start, end - start);
        if (line.starts_with("   row ") || line.starts_with("  *row ") || line.starts_with("  rows "))
            lines.push_back(line);
        start = end == std::string::npos ? screen.size() : end + 1;
    }
    return lines;
}

TEST(ScreenPrinterTest, LongTableShowsItsWindowAndCommandsScrollToRowsOutOfView) {
    ScreenDriver driver;
    auto screen = std::make_shared<ListScreen>();
    screen->names.clear();
    for (int index = 0; index < 40; ++index)
        screen->names.push_back("take " + std::to_string(index));
    driver.show(screen, ScreenDriver::Wrapping::navigationController);

    // 844 points: the 45-point header, then rows of 44 points.
    auto lines = rowLines(driver.screenText());
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.front(), "   row 0 0: take 0 | button [More options] (home.cell.more.0)");
    EXPECT_EQ(lines[18], "   row 0 18: take 18 | button [More options] (home.cell.more.18)");
    EXPECT_EQ(lines.back(), "  rows 1\u201319 of 40");
    EXPECT_LE(screen->table->subviews().size(), 19u) << "only the rows in view have cells";

    ASSERT_TRUE(driver.scroll(TouchInput::ScrollDirection::down));
    EXPECT_EQ(rowLines(driver.screenText()).back(), "  rows 19\u201338 of 40");
    ASSERT_TRUE(driver.scroll(TouchInput::ScrollDirection::down));
    EXPECT_EQ(rowLines(driver.screenText()).back(), "  rows 21\u201340 of 40")
        << "the end of the content stops it";
    EXPECT_FALSE(driver.scroll(TouchInput::ScrollDirection::down));
    ASSERT_TRUE(driver.scroll(TouchInput::ScrollDirection::up));
    ASSERT_TRUE(driver.scroll(TouchInput::ScrollDirection::up));
    EXPECT_EQ(rowLines(driver.screenText()).back(), "  rows 1\u201319 of 40");

    // A row or an identifier out of view is scrolled to first, as a finger would.
    ASSERT_TRUE(driver.swipeRow(0, 30));
    EXPECT_NE(driver.screenText().find("   row 0 30: take 30"), std::string::npos);
    ASSERT_TRUE(driver.chooseMenuItem("Delete"));
    EXPECT_EQ(screen->names[30], "take 31");
    EXPECT_TRUE(driver.tap("home.cell.more.2"));
    EXPECT_NE(driver.screenText().find("   row 0 2: take 2"), std::string::npos);
    EXPECT_FALSE(driver.tap("home.cell.more.99"));
    EXPECT_NE(driver.screenText().find("   row 0 2: take 2"), std::string::npos)
        << "a failed search scrolls back";

    // A test reads a row out of view the same way.
    auto cell = driver.readRow(*screen->table, IndexPath{38, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text, "take 39");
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

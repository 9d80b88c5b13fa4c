#include "platform/uikit/UITableView.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Sections of row names; remembers what the table told it.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
  public:
    std::vector<std::vector<std::string>> sections{{"a", "b", "c"}, {"x"}};
    std::vector<std::string> journal;
    int cellsMade = 0;

    int numberOfSectionsInTableView(UITableView&) override { return static_cast<int>(sections.size()); }
    int numberOfRowsInSection(UITableView&, int section) override {
        return static_cast<int>(sections[static_cast<std::size_t>(section)].size());
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const IndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::subtitle, "Row");
            ++cellsMade;
        }
        cell->textLabel()->text =
            sections[static_cast<std::size_t>(path.section)][static_cast<std::size_t>(path.row)];
        return cell;
    }
    bool canEditRowAtIndexPath(UITableView&, const IndexPath& path) override { return path.section == 0; }
    void commitEditingStyle(UITableView& table, UITableViewCellEditingStyle, const IndexPath& path) override {
        sections[0].erase(sections[0].begin() + path.row);
        table.deleteRowsAtIndexPaths({path}, UITableViewRowAnimation::fade);
    }
    void didSelectRowAtIndexPath(UITableView&, const IndexPath& path) override {
        journal.push_back("select " + std::to_string(path.section) + "," + std::to_string(path.row));
    }
    void didDeselectRowAtIndexPath(UITableView&, const IndexPath& path) override {
        journal.push_back("deselect " + std::to_string(path.section) + "," + std::to_string(path.row));
    }
};

class UITableViewTest : public testing::Test {
  protected:
    void SetUp() override {
        table->dataSource = rows;
        table->delegate = rows;
    }
    std::string text(int section, int row) {
        return table->cellForRowAtIndexPath({row, section})->textLabel()->text;
    }
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<UITableView> table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 600));
};

TEST_F(UITableViewTest, ReadsTheDataSourceLazilyAndReusesCellsAfterAReload) {
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(rows->cellsMade, 0);
    EXPECT_EQ(table->visibleCells().size(), 4u);
    EXPECT_EQ(text(0, 1), "b");
    EXPECT_EQ(rows->cellsMade, 4);

    rows->sections[0] = {"d"};
    EXPECT_EQ(table->numberOfRowsInSection(0), 3) << "counts hold until a reload";
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(text(0, 0), "d");
    EXPECT_EQ(text(1, 0), "x");
    EXPECT_EQ(rows->cellsMade, 4) << "the pool serves the new cells";
    EXPECT_FALSE(table->cellForRowAtIndexPath({1, 0}));
}

TEST_F(UITableViewTest, TapsSelectOneRowOrToggleRowsWhileEditingWithMultipleSelection) {
    table->tapRowAtIndexPath({0, 0});
    table->tapRowAtIndexPath({2, 0});
    EXPECT_EQ(rows->journal, (std::vector<std::string>{"select 0,0", "deselect 0,0", "select 0,2"}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{IndexPath{2, 0}}));

    rows->journal.clear();
    table->allowsMultipleSelectionDuringEditing = true;
    table->setEditing(true, false);
    EXPECT_FALSE(table->indexPathsForSelectedRows().empty()) << "entering edit mode keeps the selection";
    table->deselectRowAtIndexPath({2, 0}, false);
    table->tapRowAtIndexPath({0, 0});
    table->tapRowAtIndexPath({1, 0});
    table->tapRowAtIndexPath({0, 0});
    EXPECT_EQ(rows->journal, (std::vector<std::string>{"select 0,0", "select 0,1", "deselect 0,0"}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{IndexPath{1, 0}}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({1, 0})->isSelected());
    table->setEditing(false, false);
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
}

TEST_F(UITableViewTest, SwipeOffersDeleteForEditableRowsAndCommitsThroughTheDataSource) {
    EXPECT_TRUE(table->trailingSwipeActionsForRowAtIndexPath({0, 1}).empty());
    auto actions = table->trailingSwipeActionsForRowAtIndexPath({1, 0});
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->title, "Delete");
    EXPECT_EQ(actions[0]->style, UIContextualActionStyle::destructive);
    actions[0]->perform(nullptr);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(text(0, 1), "c");
}

TEST_F(UITableViewTest, AnUpdateThatDisagreesWithTheDataSourceReloadsAndSaysSo) {
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    ConsoleCapture console;
    table->deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::fade); // the source still has 3 rows
    EXPECT_TRUE(console.contains("does not match the data source"));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(text(0, 0), "a");
}

TEST_F(UITableViewTest, OnlyRowsInTheWindowHaveCellsAndScrollingMovesIt) {
    rows->sections = {std::vector<std::string>(100, "row"), {"x"}};
    for (int index = 0; index < 100; ++index)
        rows->sections[0][static_cast<std::size_t>(index)] = std::to_string(index);
    // 600 points of 44-point rows: rows 0 to 13 are in view.
    const auto visible = table->indexPathsForVisibleRows();
    ASSERT_EQ(visible.size(), 14u);
    EXPECT_EQ(visible.back(), (IndexPath{13, 0}));
    EXPECT_EQ(table->visibleCells().size(), 14u);
    EXPECT_EQ(rows->cellsMade, 14);
    EXPECT_FALSE(table->cellForRowAtIndexPath({50, 0})) << "no cell for a row out of view";
    EXPECT_EQ(table->contentHeight(), 101 * 44);
    EXPECT_EQ(table->rectForRowAtIndexPath({2, 0}), CGRectMake(0, 88, 320, 44));

    // A reloaded row is made again from the data source the next time it is read.
    rows->sections[0][1] = "changed";
    EXPECT_EQ(text(0, 1), "1");
    table->reloadRowsAtIndexPaths({{1, 0}}, UITableViewRowAnimation::none);
    EXPECT_EQ(text(0, 1), "changed");

    table->scrollToRowAtIndexPath({50, 0}, UITableViewScrollPosition::none, false);
    EXPECT_EQ(table->contentOffset().y, 51 * 44 - 600) << "the least move that shows it whole";
    EXPECT_EQ(text(0, 50), "50");
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(rows->cellsMade, 14) << "cells scrolled off went back to the pool and serve again";
    table->scrollToRowAtIndexPath({0, 1}, UITableViewScrollPosition::top, false);
    EXPECT_EQ(table->contentOffset().y, 101 * 44 - 600) << "never past the end of the content";
    EXPECT_EQ(text(1, 0), "x");
    table->scrollToOffset(-50);
    EXPECT_EQ(table->contentOffset().y, 0);
}

} // namespace

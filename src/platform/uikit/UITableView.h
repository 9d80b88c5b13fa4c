#pragma once

#include "platform/uikit/CellReusePool.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

enum class UITableViewStyle { plain, grouped, insetGrouped };
enum class UITableViewCellSeparatorStyle { none, singleLine };
enum class UITableViewRowAnimation { fade, right, left, top, bottom, none, middle, automatic };
enum class UITableViewScrollPosition { none, top, middle, bottom };

// A table of sections and rows, filled by a data source and steered by a delegate (both held weakly).
// Headless, but with a real window: the content is laid out from the top (the table header view, then
// each section's header and rows, at the delegate's heights) and the rows visible are those that
// overlap the frame's height from contentOffset.y down. Only visible rows have cells: they are asked for
// lazily, when something reads them, and go back to the reuse pool once the window has moved off them.
// A table of zero height shows no rows.
//
// Protocol: reloadData() forgets counts, layout and cells (cells go to the reuse pool, selection is
// cleared); they are read again on next use. reloadSections() does the same for some sections,
// reloadRowsAtIndexPaths() for some rows' cells. insert/delete of rows must agree with the data source's
// new counts; when they do not, one console line says so and the table reloads everything (a real table
// would stop the application there). tapRowAtIndexPath() and trailingSwipeActionsForRowAtIndexPath()
// are what a finger does; they reach any row, so a caller that plays a person scrolls to it first.
class UITableView : public UIScrollView {
  public:
    explicit UITableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStyle::plain);

    UITableViewStyle style() const { return style_; }
    std::weak_ptr<UITableViewDataSource> dataSource;
    std::weak_ptr<UITableViewDelegate> delegate;

    CGFloat rowHeight = 44;
    CGFloat sectionHeaderHeight = 28;
    CGFloat estimatedRowHeight = 44;
    UITableViewCellSeparatorStyle separatorStyle = UITableViewCellSeparatorStyle::singleLine;
    std::optional<UIColor> separatorColor;
    UIEdgeInsets separatorInset;
    std::shared_ptr<UIView> backgroundView;
    std::shared_ptr<UIView> tableHeaderView;
    std::shared_ptr<UIView> tableFooterView;
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    bool allowsSelectionDuringEditing = false;
    bool allowsMultipleSelectionDuringEditing = false;

    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated);

    // -- cells --
    void registerNib(std::shared_ptr<UINib> nib, const std::string& reuseIdentifier);
    void registerClass(std::function<std::shared_ptr<UITableViewCell>()> make,
                       const std::string& reuseIdentifier);
    template <class Cell> void registerClass(const std::string& reuseIdentifier) {
        registerClass([] { return std::make_shared<Cell>(); }, reuseIdentifier);
    }
    // A cell from the reuse pool, else a new one of the registered kind; none when neither exists.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier);
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier,
                                                                       const IndexPath&) {
        return dequeueReusableCellWithIdentifier(reuseIdentifier);
    }

    void layoutSubviews() override;

    // -- contents --
    void reloadData();
    void reloadSections(const std::set<int>& sections, UITableViewRowAnimation animation);
    // The rows' cells are made again from the data source the next time they are read.
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, UITableViewRowAnimation animation);
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, UITableViewRowAnimation animation);
    void performBatchUpdates(const std::function<void()>& updates,
                             const std::function<void(bool)>& completion = {});
    int numberOfSections();
    int numberOfRowsInSection(int section);
    // The cell of a visible row (made on first use); none for a row outside the window or that does not
    // exist.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
    // The visible rows, in order, and their cells.
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    // Where a row lies in the content (the table's own coordinates at contentOffset 0); zero for a row
    // that does not exist.
    CGRect rectForRowAtIndexPath(const IndexPath& indexPath);
    // The height of everything the table lays out; also kept in contentSize.
    CGFloat contentHeight();
    std::optional<IndexPath> indexPathForCell(const UITableViewCell& cell);
    // The delegate's header view (made once per load), the data source's header title, the header height.
    std::shared_ptr<UIView> headerViewForSection(int section);
    std::optional<std::string> headerTitleForSection(int section);
    CGFloat heightForHeaderInSection(int section);
    CGFloat heightForFooterInSection(int section);
    CGFloat heightForRowAtIndexPath(const IndexPath& indexPath);

    // -- selection --
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                              UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    // Moves the window so the row shows at that position (none: the least move that shows it whole),
    // within the content and its insets.
    void scrollToRowAtIndexPath(const IndexPath& indexPath, UITableViewScrollPosition position,
                                bool animated);
    // Sets contentOffset.y, kept within the content and its insets.
    void scrollToOffset(CGFloat y);

    // -- touches --
    void tapRowAtIndexPath(const IndexPath& indexPath);
    // The delegate's swipe actions; else, for an editable row of the delete style, one "Delete" action
    // that commits the deletion through the data source. Empty while editing.
    std::vector<std::shared_ptr<UIContextualAction>>
    trailingSwipeActionsForRowAtIndexPath(const IndexPath& indexPath);

  protected:
    std::shared_ptr<UIScrollViewDelegate> scrollViewDelegate() const override { return delegate.lock(); }

  private:
    struct Section {
        int rows = 0;
        // Where each row starts in the content; one more entry for where the last row ends.
        std::vector<CGFloat> rowTops;
        std::map<int, std::shared_ptr<UITableViewCell>> cells;
        std::shared_ptr<UIView> header;
        bool headerMade = false;
    };
    void loadIfNeeded();
    // Lays the content out from the counts, if that has not been done since they changed.
    void layOutIfNeeded();
    // Gives back the cells of rows the window has moved off.
    void recycleCellsOutsideWindow();
    bool isVisible(const IndexPath& indexPath) const;
    bool contains(const IndexPath& indexPath);
    // Gives a cell back to the reuse pool, deselected and out of the table.
    void recycle(const std::shared_ptr<UITableViewCell>& cell);
    void recycle(Section& section);
    // After rows were inserted or deleted: every cell is made anew and each section asks its row count.
    void recycleAndRecountRows();
    // Checks the data source's new counts against the expected change; reloads when they disagree.
    bool applyRowChange(const std::vector<IndexPath>& paths, int direction);

    UITableViewStyle style_;
    bool editing_ = false;
    bool loaded_ = false;
    bool laidOut_ = false;
    std::vector<Section> sections_;
    std::set<IndexPath> selected_;
    CellReusePool<UITableViewCell> cellPool_;
};

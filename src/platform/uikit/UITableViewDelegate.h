#pragma once

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UIScrollViewDelegate.h"
#include "platform/uikit/UISwipeActionsConfiguration.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>
#include <optional>

class UITableView;

// A height that the table works out itself (its rowHeight / sectionHeaderHeight).
inline constexpr CGFloat UITableViewAutomaticDimension = -1;

// What a table tells and asks its delegate; names map as for the data source
// (tableView:didSelectRowAtIndexPath: is didSelectRowAtIndexPath(tableView, indexPath)). The table is a
// scroll view: its delegate hears the scrolling too.
class UITableViewDelegate : public UIScrollViewDelegate {
  public:
    virtual ~UITableViewDelegate() = default;
    virtual CGFloat heightForRowAtIndexPath(UITableView&, const IndexPath&) {
        return UITableViewAutomaticDimension;
    }
    virtual CGFloat heightForHeaderInSection(UITableView&, int /*section*/) {
        return UITableViewAutomaticDimension;
    }
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, int /*section*/) { return nullptr; }
    // The space after a section's rows; automatic is none (sections have no footer views here).
    virtual CGFloat heightForFooterInSection(UITableView&, int /*section*/) {
        return UITableViewAutomaticDimension;
    }
    virtual void willDisplayCell(UITableView&, UITableViewCell&, const IndexPath&) {}
    // The row to select for a tap on indexPath; none selects nothing.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
        return indexPath;
    }
    virtual void didSelectRowAtIndexPath(UITableView&, const IndexPath&) {}
    virtual void didDeselectRowAtIndexPath(UITableView&, const IndexPath&) {}
    virtual UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView&, const IndexPath&) {
        return UITableViewCellEditingStyle::deleteStyle;
    }
    virtual std::shared_ptr<UISwipeActionsConfiguration>
    trailingSwipeActionsConfigurationForRowAtIndexPath(UITableView&, const IndexPath&) {
        return nullptr;
    }
};

#pragma once

#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>
#include <optional>
#include <string>

class UITableView;

// What a table asks its data source. The selector-style names map by their distinguishing part:
// tableView:numberOfRowsInSection: is numberOfRowsInSection(tableView, section),
// tableView:cellForRowAtIndexPath: is cellForRowAtIndexPath(tableView, indexPath), and so on.
// Rows are not editable unless canEditRowAtIndexPath says so.
class UITableViewDataSource {
  public:
    virtual ~UITableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(UITableView&) { return 1; }
    virtual int numberOfRowsInSection(UITableView&, int section) = 0;
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const IndexPath&) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(UITableView&, int /*section*/) { return std::nullopt; }
    virtual bool canEditRowAtIndexPath(UITableView&, const IndexPath&) { return false; }
    virtual void commitEditingStyle(UITableView&, UITableViewCellEditingStyle, const IndexPath&) {}
};

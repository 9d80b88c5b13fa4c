#pragma once

#include "platform/kits/box/BOXContentClient.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>

// A grouped table with the details of one Box file or web link ("General informations", "Owner") and a
// Download row that only a file's details let be selected; the download goes to the documents folder,
// never replacing a file there. Main thread.
class BOXSampleFileDetailsController : public UIViewController,
                                       public UITableViewDataSource,
                                       public UITableViewDelegate {
  public:
    BOXSampleFileDetailsController() : UIViewController("BOXSampleFileDetailsController") {}
    static std::shared_ptr<BOXSampleFileDetailsController>
    initWithClient(std::shared_ptr<BOXContentClient> client, std::string itemID, std::string itemType);

    std::shared_ptr<BOXContentClient> client;
    std::string itemID;
    // "file" or "web_link"; any other loads nothing.
    std::string itemType;
    std::optional<BOXItem> item;
    std::shared_ptr<UITableView> tableView;

    void loadView() override;
    void viewDidLoad() override;
    void downloadCurrentItem();

    // A date as the details show it: "yyyy-MM-dd HH:mm:ss +0000" in UTC; "(null)" for none.
    static std::string dateText(const std::optional<Date>& date);

    int numberOfSectionsInTableView(UITableView&) override { return item ? 3 : 0; }
    int numberOfRowsInSection(UITableView&, int section) override;
    std::optional<std::string> titleForHeaderInSection(UITableView&, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const IndexPath& indexPath) override;
    std::optional<IndexPath> willSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& table, const IndexPath& indexPath) override;
};

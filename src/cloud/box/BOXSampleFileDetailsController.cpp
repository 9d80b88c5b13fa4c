#include "cloud/box/BOXSampleFileDetailsController.h"

#include "cloud/box/BOXSampleProgressView.h"
#include "shared/CloudUtility.h"
#include "shared/DocumentsLayout.h"
#include "shared/DownloadFailureAlert.h"
#include "shared/LandDownload.h"

#include <ctime>

std::shared_ptr<BOXSampleFileDetailsController>
BOXSampleFileDetailsController::initWithClient(std::shared_ptr<BOXContentClient> client, std::string itemID,
                                               std::string itemType) {
    auto screen = std::make_shared<BOXSampleFileDetailsController>();
    screen->client = std::move(client);
    screen->itemID = std::move(itemID);
    screen->itemType = std::move(itemType);
    return screen;
}

std::string BOXSampleFileDetailsController::dateText(const std::optional<Date>& date) {
    if (!date) return "(null)";
    const std::time_t seconds = std::chrono::system_clock::to_time_t(*date);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

void BOXSampleFileDetailsController::loadView() {
    tableView = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::grouped);
    tableView->dataSource = weakAs<UITableViewDataSource>();
    tableView->delegate = weakAs<UITableViewDelegate>();
    setView(tableView);
}

void BOXSampleFileDetailsController::viewDidLoad() {
    std::weak_ptr<BOXSampleFileDetailsController> weak = sharedAs<BOXSampleFileDetailsController>();
    const auto loaded = [weak](const std::optional<BOXItem>& answer, const std::optional<BOXError>& error) {
        auto screen = weak.lock();
        if (!screen || error || !answer) return;
        screen->item = answer;
        screen->tableView->reloadData();
    };
    if (itemType == "file") {
        client->fileInfo(itemID, loaded);
    } else if (itemType == "web_link") {
        client->webLinkInfo(itemID, loaded);
    }
}

int BOXSampleFileDetailsController::numberOfRowsInSection(UITableView&, int section) {
    if (!item) return 0;
    return section == 0 ? 6 : section == 1 ? 2 : 1;
}

std::optional<std::string> BOXSampleFileDetailsController::titleForHeaderInSection(UITableView&,
                                                                                   int section) {
    if (section == 0) return "General informations";
    if (section == 1) return "Owner";
    return std::nullopt;
}

std::shared_ptr<UITableViewCell>
BOXSampleFileDetailsController::cellForRowAtIndexPath(UITableView& table, const IndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier("UserTableViewCellIdentifier");
    if (!cell)
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle,
                                                 "UserTableViewCellIdentifier");
    auto label = cell->textLabel();
    label->textColor = UIColor::blackColor();
    if (indexPath.section == 0) {
        switch (indexPath.row) {
        case 0:
            label->text = "Name: " + item->name;
            break;
        case 1:
            label->text = "Description: " + item->itemDescription;
            break;
        case 2:
            label->text = "Created at: " + dateText(item->createdDate);
            break;
        case 3:
            label->text = "Modified at: " + dateText(item->modifiedDate);
            break;
        case 4:
            label->text = std::to_string(item->size / 1024) + " KB";
            break;
        default:
            label->text = std::to_string(item->commentCount) + " comment(s)";
            break;
        }
    } else if (indexPath.section == 1) {
        label->text = indexPath.row == 0 ? "Name: " + item->ownerName : "Login: " + item->ownerLogin;
    } else {
        label->text = "Download";
        label->textColor = item->isFile() ? UIColor::blackColor() : UIColor::lightGrayColor();
    }
    return cell;
}

std::optional<IndexPath>
BOXSampleFileDetailsController::willSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    if (indexPath.section == 2 && item && item->isFile()) return indexPath;
    return std::nullopt;
}

void BOXSampleFileDetailsController::didSelectRowAtIndexPath(UITableView& table, const IndexPath& indexPath) {
    downloadCurrentItem();
    table.deselectRowAtIndexPath(indexPath, true);
}

void BOXSampleFileDetailsController::downloadCurrentItem() {
    if (!item) return;
    auto header = BOXSampleProgressView::initWithFrame(CGRect{{0, 0}, {tableView->frame().size.width, 50}});
    tableView->tableHeaderView = header;
    // Under the name every road lands a file under, at the first free one.
    const auto destination = freePathInFolder(CloudUtility::documentDirectory(), visibleFileName(item->name));
    if (!destination) return showDownloadFailure(item->name, "it cannot be a file name in Documents");
    std::weak_ptr<BOXSampleFileDetailsController> weak = sharedAs<BOXSampleFileDetailsController>();
    std::weak_ptr<BOXSampleProgressView> weakHeader = header;
    client->downloadFile(
        itemID, *destination,
        [weakHeader](std::int64_t received, std::int64_t expected) {
            auto shown = weakHeader.lock();
            if (shown && expected > 0)
                shown->progressView()->setProgress(
                    static_cast<float>(received) / static_cast<float>(expected), true);
        },
        [weak, name = item->name](const std::optional<BOXError>& error) {
            if (error) return showDownloadFailure(name, error->localizedDescription);
            if (auto screen = weak.lock()) screen->tableView->tableHeaderView = nullptr;
        });
}

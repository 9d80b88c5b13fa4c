#include "library/HomeCloudSheet.h"

#include "library/CloudSheetVC.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/CloudServices.h"
#include "platform/uikit/UIStoryboard.h"
#include "shared/DocumentsLayout.h"
#include "shared/Globals.h"

void HomeCloudSheet::cloudUploadButtonClicked(const std::shared_ptr<UIControl>& sender) {
    ASSERT_MAIN_THREAD();
    screen_.isDownloadCloud = false;
    screen_.isUploadCloud = true;
    presentCloudSheet(false, sender);
}

void HomeCloudSheet::downloadFromCloud(const std::shared_ptr<UIControl>& sender) {
    ASSERT_MAIN_THREAD();
    screen_.currentPath = screen_.iCloudSyncOn() ? iCloudFolderPath() : documentsPath();
    screen_.isUploadCloud = false;
    screen_.isDownloadCloud = true;
    presentCloudSheet(true, sender);
}

void HomeCloudSheet::presentCloudSheet(bool isDownload, const std::shared_ptr<UIControl>& sender) {
    auto sheet = std::dynamic_pointer_cast<CloudSheetVC>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("CloudSheetVC"));
    if (!sheet) return;
    sheet->isDownload = isDownload;
    std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
    sheet->onCallback = [weakSelf](std::shared_ptr<UIButton> button) {
        if (auto self = weakSelf.lock()) self->cloudButtonClicked(button);
    };
    if (isPad()) {
        sheet->modalPresentationStyle = UIModalPresentationStyle::popover;
        sheet->preferredContentSize = CGSize{320, 250};
        if (auto popover = sheet->popoverPresentationController()) {
            popover->sourceView = sender;
            if (sender) popover->sourceRect = sender->bounds();
            popover->permittedArrowDirections = UIPopoverArrowDirectionDown;
            popover->backgroundColor = UIColor::clearColor();
        }
    } else {
        sheet->modalPresentationStyle = UIModalPresentationStyle::pageSheet;
        if (auto placement = sheet->sheetPresentationController()) {
            placement->detents = {
                UISheetPresentationControllerDetent::customDetentWithIdentifier("custom230", 230)};
            placement->prefersGrabberVisible = true;
            placement->preferredCornerRadius = 20;
            // Only the download sheet stays put when its content is scrolled to the edge.
            if (isDownload) placement->prefersScrollingExpandsWhenScrolledToEdge = false;
        }
    }
    screen_.presentViewController(sheet, true);
}

void HomeCloudSheet::cloudButtonClicked(const std::shared_ptr<UIButton>& sender) {
    ASSERT_MAIN_THREAD();
    screen_.hideEditView();
    if (!sender) return;
    const bool upload = screen_.isUploadCloud;
    if (sender->tag == CloudSheetVC::files) {
        upload ? screen_.exportToFiles() : screen_.downloadToCloud();
        return;
    }
    const auto service = cloudServiceWithSheetTag(sender->tag);
    if (!service) return;
    switch (*service) {
    case CloudService::box:
        screen_.openBox();
        break;
    case CloudService::dropbox:
        upload ? screen_.uploadToDropbox() : screen_.downloadFromDropbox();
        break;
    case CloudService::googleDrive:
        screen_.openGoogleDrive();
        break;
    case CloudService::sugarSync:
        upload ? screen_.uploadToSugarSync() : screen_.browseSugarSync();
        break;
    case CloudService::oneDrive:
        screen_.openOneDrive();
        break;
    case CloudService::webDAV:
    case CloudService::ftp:
        // The sheet has no button for them.
        break;
    }
}

CloudLauncher HomeCloudSheet::cloudLauncher() {
    CloudHandOver handOver;
    handOver.direction = screen_.isUploadCloud ? TransferDirection::upload : TransferDirection::download;
    handOver.uploadList = screen_.arrTemp;
    handOver.localFolder = screen_.currentPath;
    return CloudLauncher(std::move(handOver), screen_.weakAs<UIViewController>());
}

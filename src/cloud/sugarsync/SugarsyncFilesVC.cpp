#include "cloud/sugarsync/SugarsyncFilesVC.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"

void SugarsyncFilesVC::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    setTitle(SugarSyncCollection ? SugarSyncCollection->displayName.value_or("") : "");
    setUpBars(true);
    getAllFiles();
    uploadButton->enabled = isUploadMode();
}

void SugarsyncFilesVC::getAllFiles() {
    ASSERT_MAIN_THREAD();
    if (appDelegate) appDelegate->showHud();
    arrFolder.clear();
    arrFiles.clear();
    auto sugarSync = client();
    if (!sugarSync || !SugarSyncCollection || !SugarSyncCollection->contents) {
        tblView->reloadData();
        if (appDelegate) appDelegate->hidehud();
        return;
    }
    sugarSync->getFolderContentsWithURL(
        *SugarSyncCollection->contents,
        [weakSelf = weakAs<SugarsyncFilesVC>()](std::vector<SugarSyncFolderEntry> entries,
                                                std::optional<SugarSyncError> error) {
            tellListingFailure(error);
            auto self = weakSelf.lock();
            if (!self) return;
            self->showEntries(entries);
            self->tblView->reloadData();
            if (self->appDelegate) self->appDelegate->hidehud();
        });
}

std::optional<URL> SugarsyncFilesVC::folderReceivingUploads() const {
    return SugarSyncCollection ? SugarSyncCollection->ref : std::nullopt;
}

void SugarsyncFilesVC::dismissView() {
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
}

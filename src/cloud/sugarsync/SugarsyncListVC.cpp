#include "cloud/sugarsync/SugarsyncListVC.h"

#include "cloud/sugarsync/SugarsyncLoginVC.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"

void SugarsyncListVC::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    setTitle("SugarSync");
    setUpBars(false);
    uploadButton->enabled = isUploadMode();
    getAllFiles();
}

void SugarsyncListVC::getAllFiles() {
    ASSERT_MAIN_THREAD();
    if (appDelegate) appDelegate->showHud();
    arrFolder.clear();
    arrFiles.clear();
    auto sugarSync = client();
    if (!sugarSync) return listingEnded();
    const auto userName = NSUserDefaults::standardUserDefaults().stringForKey(SugarsyncLoginVC::userNameKey);
    const auto password = Keychain::shared().stringForAccount(SugarsyncLoginVC::passwordAccount);
    sugarSync->loginWithUserName(
        userName.value_or(""), password.value_or(""),
        [weakSelf = weakAs<SugarsyncListVC>(), sugarSync](int, std::optional<SugarSyncError> error) {
            // The listing goes on whatever the sign-in's result, but a failed sign-in is told.
            tellListingFailure(error);
            if (auto self = weakSelf.lock()) self->listMagicBriefcase(sugarSync);
        });
}

void SugarsyncListVC::listMagicBriefcase(const std::shared_ptr<SugarSyncClient>& sugarSync) {
    sugarSync->getUserWithCompletionHandler(
        [weakSelf = weakAs<SugarsyncListVC>(), sugarSync](std::shared_ptr<SugarSyncUser> user,
                                                          std::optional<SugarSyncError> error) {
            tellListingFailure(error);
            auto self = weakSelf.lock();
            if (!self) return;
            self->magicBriefcaseurl = user ? user->magicBriefcase : std::nullopt;
            if (!self->magicBriefcaseurl) {
                if (!error)
                    tellListingFailure(
                        SugarSyncError{"", 0, "the user has no magic briefcase folder", std::nullopt});
                return self->listingEnded();
            }
            sugarSync->getFolderContentsWithURL(
                self->magicBriefcaseurl->URLByAppendingPathComponent("contents"),
                [weakSelf](std::vector<SugarSyncFolderEntry> entries, std::optional<SugarSyncError> error) {
                    tellListingFailure(error);
                    auto self = weakSelf.lock();
                    if (!self) return;
                    self->showEntries(entries);
                    self->listingEnded();
                });
        });
}

void SugarsyncListVC::listingEnded() {
    if (appDelegate) appDelegate->hidehud();
    tblView->reloadData();
}

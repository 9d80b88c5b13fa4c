#pragma once

#include "cloud/CloudLauncher.h"
#include "cloud/box/LogOutDelegarte.h"
#include "platform/kits/CloudServices.h"
#include "platform/kits/box/BOXUser.h"
#include "platform/kits/google/GIDAuthorizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"
#include "shared/AppServices.h"

#include <memory>
#include <string>
#include <vector>

// The older list of cloud services, titled "Clouds": seven services in a fixed order. A tapped row checks the
// network, signs in where the service needs it (Dropbox kit, Box client kit, the SugarSync form) and hands
// currentPath (download) or the recordings of arrUpload (upload, full paths) to that service's browser:
// presented in its own navigation controller (Dropbox, SugarSync, Box, Google Drive) or pushed (OneDrive).
// Google Drive signs in through the Google sign-in kit (the current user, else the stored sign-in, else the
// sign-in sheet) and hands the user's authorizer to the browser it presents. The FTP and WebDAV rows start
// nothing. Show it inside a presented navigation controller; its back button dismisses
// that. Main thread only.
class DriveListVC : public UIViewController,
                    public UITableViewDataSource,
                    public UITableViewDelegate,
                    public LogOutDelegarte {
  public:
    // The rows, as the services table places them.
    enum Row {
        dropbox = cloudServiceRow(CloudService::dropbox).listRow,
        sugarSync = cloudServiceRow(CloudService::sugarSync).listRow,
        oneDrive = cloudServiceRow(CloudService::oneDrive).listRow,
        box = cloudServiceRow(CloudService::box).listRow,
        googleDrive = cloudServiceRow(CloudService::googleDrive).listRow,
        ftp = cloudServiceRow(CloudService::ftp).listRow,
        webDav = cloudServiceRow(CloudService::webDAV).listRow,
        rowCount = static_cast<int>(cloudServices.size())
    };

    DriveListVC() : UIViewController("DriveListVC") {}

    // -- hand-over --
    std::string currentPath;
    // Names relative to currentPath; at least one puts the screen in upload mode.
    std::vector<std::string> arrUpload;
    std::vector<BOXUser> usersBox;
    bool isAppUsers = false;

    std::shared_ptr<UITableView> tblCloud;
    // The delegate's services, taken when the view loads.
    std::shared_ptr<AppServices> appDelegate;
    bool isUpload() const { return isUpload_; }

    void dismissView();
    void GetLoggedInUser();
    void downoadFileFromDropBox();
    void uploadFileToDropBox();
    void uploadFileToSugarSync();
    void sugarSyncFiles();
    void loginToBoxNet();
    void uploadFileToGoogleDrive() { initGoogleDrive(); }
    void initGoogleDrive();
    void goToFPTView() {}
    void goToWebdavView() {}
    // A Box folder screen's Logout: the first account is signed out and leaves the list.
    void logoutUser() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfRowsInSection(UITableView&, int) override { return rowCount; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const IndexPath& indexPath) override;
    std::optional<std::string> titleForHeaderInSection(UITableView&, int) override { return "Cloud List"; }
    CGFloat heightForRowAtIndexPath(UITableView&, const IndexPath&) override { return 50; }
    CGFloat heightForHeaderInSection(UITableView&, int) override { return 35; }
    CGFloat heightForFooterInSection(UITableView&, int) override { return 1; }
    // "Log Out" (the Box account at the row's index of usersBox) for the rows of section 3 only, which the
    // one-section list does not have: no row offers a swipe action.
    std::shared_ptr<UISwipeActionsConfiguration> editActionsForRowAtIndexPath(UITableView& table,
                                                                              const IndexPath& indexPath);
    std::shared_ptr<UISwipeActionsConfiguration>
    trailingSwipeActionsConfigurationForRowAtIndexPath(UITableView& table,
                                                       const IndexPath& indexPath) override {
        return editActionsForRowAtIndexPath(table, indexPath);
    }
    void willDisplayCell(UITableView&, UITableViewCell& cell, const IndexPath&) override;
    void didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) override;

  private:
    bool showNetworkAlertIfOffline();
    void openSugarSync();
    void openOneDrive();
    void openBox();
    void openGoogleDrive(const std::shared_ptr<GIDAuthorizer>& authorizer);
    void showLoginFailed();
    std::vector<std::string> uploadPaths() const;
    // The roads of the list, with its hand-over: direction, the recordings' full paths, the local folder.
    CloudLauncher cloudLauncher();

    bool isUpload_ = false;
};

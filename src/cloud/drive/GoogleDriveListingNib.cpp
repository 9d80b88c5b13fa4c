#include "cloud/drive/GoogleDriveListingNib.h"

#include "cloud/drive/GoogleDriveListingViewController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "shared/ToolbarButtons.h"

void registerGoogleDriveListingNib() {
    UINib::registerNib(
        "GoogleDriveListingViewController",
        [](UIViewController* owner) -> std::vector<std::shared_ptr<UIView>> {
            const CGRect screen = UIScreen::mainScreen().bounds();
            auto view = std::make_shared<UIView>(screen);
            auto table = std::make_shared<UITableView>(
                CGRectMake(0, 0, screen.width(), screen.height() - toolbarHeight), UITableViewStyle::plain);
            table->accessibilityIdentifier = "drive.table";
            auto toolbar = std::make_shared<UIView>(
                CGRectMake(0, screen.height() - toolbarHeight, screen.width(), toolbarHeight));
            view->addSubview(table);
            view->addSubview(toolbar);
            auto browser =
                owner ? std::dynamic_pointer_cast<GoogleDriveListingViewController>(owner->shared_from_this())
                      : nullptr;
            if (!browser) return {view};
            using Browser = GoogleDriveListingViewController;
            auto upload = UIBarButtonItem::initWithTitle("Upload", UIBarButtonItemStyle::plain, browser,
                                                         &Browser::uploadFiles, "uploadFiles");
            upload->accessibilityIdentifier = "drive.uploadButton";
            auto add = UIBarButtonItem::initWithImage(
                UIImage::systemImageNamed("folder.badge.plus"), UIBarButtonItemStyle::plain, browser,
                &Browser::showCreateFolderAlert, "showCreateFolderAlert");
            add->accessibilityIdentifier = "drive.addButton";
            add->accessibilityLabel = "New Folder";
            auto refresh = UIBarButtonItem::initWithImage(
                UIImage::systemImageNamed("arrow.clockwise"), UIBarButtonItemStyle::plain, browser,
                &Browser::refreshButtonClicked, "refreshButtonClicked");
            refresh->accessibilityIdentifier = "drive.refreshButton";
            refresh->accessibilityLabel = "Refresh";
            auto auth = UIBarButtonItem::initWithTitle("Sign In", UIBarButtonItemStyle::plain, browser,
                                                       &Browser::authButtonClicked, "authButtonClicked:");
            auth->accessibilityIdentifier = "drive.authButton";
            browser->navigationItem().rightBarButtonItems = {upload, add, refresh, auth};
            browser->tableView = table;
            browser->uploadButton = upload;
            browser->addButton = add;
            browser->refreshButton = refresh;
            browser->authButton = auth;
            browser->bottomToolbarConstraint = std::make_shared<NSLayoutConstraint>(0);
            return {view};
        });
}

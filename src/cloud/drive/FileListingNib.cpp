#include "cloud/drive/FileListingNib.h"

#include "cloud/drive/FileListingViewController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"

void registerFileListingNib() {
    UINib::registerNib(
        "FileListingViewController", [](UIViewController* owner) -> std::vector<std::shared_ptr<UIView>> {
            const CGRect screen = UIScreen::mainScreen().bounds();
            auto table = std::make_shared<UITableView>(CGRectMake(0, 0, screen.width(), screen.height()),
                                                       UITableViewStyle::plain);
            table->accessibilityIdentifier = "files.table";
            auto browser =
                owner ? std::dynamic_pointer_cast<FileListingViewController>(owner->shared_from_this())
                      : nullptr;
            if (!browser) return {table};
            using Browser = FileListingViewController;
            table->dataSource = browser;
            table->delegate = browser;
            table->rowHeight = 60;
            auto close = UIBarButtonItem::initWithTitle("Close", UIBarButtonItemStyle::plain, browser,
                                                        &Browser::dismissView, "dismissView:");
            close->accessibilityIdentifier = "files.close";
            // The sign-out item also shows the sign-in state.
            auto logout = UIBarButtonItem::initWithTitle("Sign Out", UIBarButtonItemStyle::plain, browser,
                                                         &Browser::authButtonClicked, "authButtonClicked:");
            logout->accessibilityIdentifier = "files.signOut";
            browser->navigationItem().setRightBarButtonItem(close);
            auto upload = UIBarButtonItem::initWithTitle("Upload", UIBarButtonItemStyle::plain, browser,
                                                         &Browser::uploadFile, "uploadFile:");
            upload->accessibilityIdentifier = "files.upload";
            auto add = UIBarButtonItem::initWithImage(UIImage::imageNamed("add_folder_cloud"),
                                                      UIBarButtonItemStyle::plain, browser,
                                                      &Browser::AddNewFolder, "AddNewFolder:");
            add->accessibilityIdentifier = "files.addFolder";
            add->accessibilityLabel = "Add Folder";
            add->enabled = false;
            auto refresh = UIBarButtonItem::initWithImage(UIImage::systemImageNamed("arrow.clockwise"),
                                                          UIBarButtonItemStyle::plain, browser,
                                                          &Browser::loadDriveFiles, "loadDriveFiles");
            refresh->accessibilityIdentifier = "files.refresh";
            refresh->accessibilityLabel = "Refresh";
            refresh->enabled = false;
            browser->toolbarItems = {
                upload,  UIBarButtonItem::flexibleSpace(), add,   UIBarButtonItem::flexibleSpace(),
                refresh, UIBarButtonItem::flexibleSpace(), logout};
            browser->tblView = table;
            browser->btnSelectDir = upload;
            browser->btnLogout = logout;
            browser->authButton = logout;
            browser->addButton = add;
            browser->refreshButton = refresh;
            browser->botomToolbar = std::make_shared<NSLayoutConstraint>(0);
            return {table};
        });
}

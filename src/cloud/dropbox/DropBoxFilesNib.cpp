#include "cloud/dropbox/DropBoxFilesNib.h"

#include "cloud/dropbox/DropBoxFilesVC.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "shared/ToolbarButtons.h"

void registerDropBoxFilesNib() {
    UINib::registerNib("DropBoxFilesVC", [](UIViewController* owner) -> std::vector<std::shared_ptr<UIView>> {
        const CGRect screen = UIScreen::mainScreen().bounds();
        auto view = std::make_shared<UIView>(screen);
        auto table = std::make_shared<UITableView>(
            CGRectMake(0, 0, screen.width(), screen.height() - toolbarHeight), UITableViewStyle::plain);
        table->rowHeight = 60;
        table->accessibilityIdentifier = "dropbox.table";
        auto toolbar = std::make_shared<UIView>(
            CGRectMake(0, screen.height() - toolbarHeight, screen.width(), toolbarHeight));
        auto upload = addToolbarButton(*toolbar, 0, 3, "Upload", "dropbox.uploadButton");
        auto addFolder = addToolbarButton(*toolbar, 1, 3, "Add Folder", "dropbox.addFolderButton");
        auto logout = addToolbarButton(*toolbar, 2, 3, "Logout", "dropbox.logoutButton");
        view->addSubview(table);
        view->addSubview(toolbar);

        auto browser = owner ? std::dynamic_pointer_cast<DropBoxFilesVC>(owner->shared_from_this()) : nullptr;
        if (browser) {
            table->dataSource = browser;
            table->delegate = browser;
            upload->addTarget(browser, &DropBoxFilesVC::btnUploadClicked,
                              "btnUploadClicked:", UIControlEventTouchUpInside);
            addFolder->addTarget(browser, &DropBoxFilesVC::addFolderToCurrentPath,
                                 "addFolderToCurrentPath:", UIControlEventTouchUpInside);
            logout->addTarget(browser, &DropBoxFilesVC::btnLogOutCLicked,
                              "btnLogOutCLicked:", UIControlEventTouchUpInside);
            browser->tblView = table;
            browser->toolBar = toolbar;
            browser->btnUpload = upload;
            browser->btnAddFolder = addFolder;
            browser->btnLogout = logout;
        }
        return {view};
    });
}

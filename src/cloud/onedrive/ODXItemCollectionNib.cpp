#include "cloud/onedrive/ODXItemCollectionNib.h"

#include "cloud/onedrive/ODXItemCollectionViewController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "shared/ToolbarButtons.h"

void registerODXItemCollectionNib() {
    UINib::registerNib(
        "ODXItemCollectionViewController",
        [](UIViewController* owner) -> std::vector<std::shared_ptr<UIView>> {
            const CGRect screen = UIScreen::mainScreen().bounds();
            auto view = std::make_shared<UIView>(screen);
            auto table = std::make_shared<UITableView>(
                CGRectMake(0, 0, screen.width(), screen.height() - toolbarHeight), UITableViewStyle::plain);
            table->rowHeight = 60;
            table->accessibilityIdentifier = "onedrive.itemTable";
            auto toolbar = std::make_shared<UIView>(
                CGRectMake(0, screen.height() - toolbarHeight, screen.width(), toolbarHeight));
            auto upload = addToolbarButton(*toolbar, 0, 4, "Upload", "onedrive.uploadButton");
            auto newFolder = addToolbarButton(*toolbar, 1, 4, "New Folder", "onedrive.newFolderButton");
            auto logout = addToolbarButton(*toolbar, 2, 4, "Logout", "onedrive.logoutButton");
            auto close = addToolbarButton(*toolbar, 3, 4, "Close", "onedrive.closeButton");
            view->addSubview(table);
            view->addSubview(toolbar);

            auto browser =
                owner ? std::dynamic_pointer_cast<ODXItemCollectionViewController>(owner->shared_from_this())
                      : nullptr;
            if (browser) {
                using Browser = ODXItemCollectionViewController;
                table->dataSource = browser;
                table->delegate = browser;
                upload->addTarget(browser, &Browser::UploadBtn, "UploadBtn:", UIControlEventTouchUpInside);
                newFolder->addTarget(browser, &Browser::newFolderBtn,
                                     "newFolderBtn:", UIControlEventTouchUpInside);
                logout->addTarget(browser, &Browser::logoutBtn, "logoutBtn:", UIControlEventTouchUpInside);
                close->addTarget(browser, &Browser::CloseBtn, "CloseBtn:", UIControlEventTouchUpInside);
                browser->tableView = table;
                browser->toolbar = toolbar;
                browser->upload = upload;
                browser->newFolder = newFolder;
                browser->logout = logout;
                browser->close = close;
            }
            return {view};
        });
}

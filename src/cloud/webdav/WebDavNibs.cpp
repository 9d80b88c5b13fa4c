#include "cloud/webdav/WebDavNibs.h"

#include "cloud/webdav/WebDavListController.h"
#include "cloud/webdav/WebDavLogin.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "shared/CloudUtility.h"
#include "shared/ToolbarButtons.h"

namespace {

std::shared_ptr<UIButton> toolbarButton(UIView& toolbar, int position, const std::string& identifier,
                                        const std::string& label) {
    const CGFloat width = toolbar.frame().width() / 4;
    auto button = std::make_shared<UIButton>(UIButtonType::system,
                                             CGRectMake(position * width, 0, width, toolbarHeight));
    button->accessibilityIdentifier = identifier;
    button->accessibilityLabel = label;
    toolbar.addSubview(button);
    return button;
}

template <class Owner> std::shared_ptr<Owner> webDavOwnerAs(UIViewController* owner) {
    return owner ? std::dynamic_pointer_cast<Owner>(owner->shared_from_this()) : nullptr;
}

} // namespace

void registerWebDavNibs() {
    UINib::registerNib("WebDavLogin", [](UIViewController* owner) -> std::vector<std::shared_ptr<UIView>> {
        const CGRect screen = UIScreen::mainScreen().bounds();
        auto view = std::make_shared<UIView>(screen);
        auto table = std::make_shared<UITableView>(CGRectMake(0, 0, screen.width(), screen.height()),
                                                   UITableViewStyle::plain);
        table->rowHeight = 50;
        table->accessibilityIdentifier = "webdav.loginTable";
        view->addSubview(table);
        if (auto form = webDavOwnerAs<WebDavLogin>(owner)) {
            table->dataSource = form;
            table->delegate = form;
            form->tblView = table;
        }
        return {view};
    });
    UINib::registerNib(
        "WebDavListController", [](UIViewController* owner) -> std::vector<std::shared_ptr<UIView>> {
            const CGRect screen = UIScreen::mainScreen().bounds();
            auto view = std::make_shared<UIView>(screen);
            auto table = std::make_shared<UITableView>(
                CGRectMake(0, 0, screen.width(), screen.height() - toolbarHeight), UITableViewStyle::plain);
            table->rowHeight = 60;
            table->accessibilityIdentifier = "webdav.itemTable";
            auto toolbar = std::make_shared<UIView>(
                CGRectMake(0, screen.height() - toolbarHeight, screen.width(), toolbarHeight));
            toolbar->tintColor = CloudUtility::getColor("c8252c");
            auto upload = toolbarButton(*toolbar, 0, "webdav.uploadButton", "Upload");
            upload->setTitle("Upload", UIControlStateNormal);
            auto addFolder = toolbarButton(*toolbar, 1, "webdav.addFolderButton", "Add Folder");
            addFolder->setImage(UIImage::imageNamed("add_folder_cloud"), UIControlStateNormal);
            auto logout = toolbarButton(*toolbar, 2, "webdav.logoutButton", "Logout");
            logout->setTitle("Logout", UIControlStateNormal);
            auto stop = toolbarButton(*toolbar, 3, "webdav.stopButton", "Stop");
            stop->setTitle("Stop", UIControlStateNormal);
            view->addSubview(table);
            view->addSubview(toolbar);
            if (auto browser = webDavOwnerAs<WebDavListController>(owner)) {
                using Browser = WebDavListController;
                table->dataSource = browser;
                table->delegate = browser;
                upload->addTarget(browser, &Browser::UploadFile, "UploadFile", UIControlEventTouchUpInside);
                addFolder->addTarget(browser, &Browser::btnAddNewFolderClicked,
                                     "btnAddNewFolderClicked:", UIControlEventTouchUpInside);
                logout->addTarget(browser, &Browser::logOutCurrentUser, "logOutCurrentUser",
                                  UIControlEventTouchUpInside);
                stop->addTarget(browser, &Browser::closeBrowser, "closeBrowser", UIControlEventTouchUpInside);
                browser->tableView = table;
                browser->uploadButton = upload;
                browser->addFolderButton = addFolder;
                browser->logoutButton = logout;
                browser->stopButton = stop;
            }
            return {view};
        });
}

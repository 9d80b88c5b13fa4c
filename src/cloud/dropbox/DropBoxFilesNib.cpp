#include "cloud/dropbox/DropBoxFilesNib.h"

#include "cloud/dropbox/DropBoxFilesVC.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr CGFloat toolbarHeight = 44;

std::shared_ptr<UIButton> toolbarButton(UIView& toolbar, int position, const std::string& title,
                                        const std::string& identifier) {
    const CGFloat width = toolbar.frame().width() / 3;
    auto button = std::make_shared<UIButton>(UIButtonType::system,
                                             CGRectMake(position * width, 0, width, toolbarHeight));
    button->setTitle(title, UIControlStateNormal);
    button->accessibilityIdentifier = identifier;
    toolbar.addSubview(button);
    return button;
}

} // namespace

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
        auto upload = toolbarButton(*toolbar, 0, "Upload", "dropbox.uploadButton");
        auto addFolder = toolbarButton(*toolbar, 1, "Add Folder", "dropbox.addFolderButton");
        auto logout = toolbarButton(*toolbar, 2, "Logout", "dropbox.logoutButton");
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

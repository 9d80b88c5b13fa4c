#include "cloud/onedrive/ODXItemCollectionNib.h"

#include "cloud/onedrive/ODXItemCollectionViewController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr CGFloat toolbarHeight = 44;

std::shared_ptr<UIButton> toolbarButton(UIView& toolbar, int position, const std::string& title,
                                        const std::string& identifier) {
    const CGFloat width = toolbar.frame().width() / 4;
    auto button = std::make_shared<UIButton>(UIButtonType::system,
                                             CGRectMake(position * width, 0, width, toolbarHeight));
    button->setTitle(title, UIControlStateNormal);
    button->accessibilityIdentifier = identifier;
    toolbar.addSubview(button);
    return button;
}

} // namespace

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
            auto upload = toolbarButton(*toolbar, 0, "Upload", "onedrive.uploadButton");
            auto newFolder = toolbarButton(*toolbar, 1, "New Folder", "onedrive.newFolderButton");
            auto logout = toolbarButton(*toolbar, 2, "Logout", "onedrive.logoutButton");
            auto close = toolbarButton(*toolbar, 3, "Close", "onedrive.closeButton");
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

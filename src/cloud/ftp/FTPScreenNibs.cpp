#include "cloud/ftp/FTPScreenNibs.h"

#include "cloud/ftp/FTPSettingViewController.h"
#include "cloud/ftp/ListController.h"
#include "cloud/ftp/PutController.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "shared/CloudUtility.h"

namespace {

constexpr CGFloat barHeight = 44;

template <class Owner> std::shared_ptr<Owner> ownerAs(UIViewController* owner) {
    return owner ? std::dynamic_pointer_cast<Owner>(owner->shared_from_this()) : nullptr;
}

std::shared_ptr<UIButton> barButton(UIView& bar, int position, int count, const std::string& title,
                                    const std::string& identifier) {
    const CGFloat width = bar.frame().width() / count;
    auto button =
        std::make_shared<UIButton>(UIButtonType::system, CGRectMake(position * width, 0, width, barHeight));
    button->setTitle(title, UIControlStateNormal);
    button->accessibilityIdentifier = identifier;
    bar.addSubview(button);
    return button;
}

std::shared_ptr<UITextField> formField(UIView& view, CGFloat y, const std::string& placeholder,
                                       const std::string& identifier) {
    auto field = std::make_shared<UITextField>(CGRectMake(16, y, view.frame().width() - 32, 40));
    field->placeholder = placeholder;
    field->accessibilityIdentifier = identifier;
    view.addSubview(field);
    return field;
}

std::vector<std::shared_ptr<UIView>> settingForm(UIViewController* owner) {
    const CGRect screen = UIScreen::mainScreen().bounds();
    auto view = std::make_shared<UIView>(screen);
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, screen.width(), screen.height()));
    table->accessibilityIdentifier = "ftp.settingsTable";
    view->addSubview(table);
    if (auto form = ownerAs<FTPSettingViewController>(owner)) {
        table->dataSource = form;
        table->delegate = form;
        form->tblView = table;
    }
    return {view};
}

std::vector<std::shared_ptr<UIView>> browser(UIViewController* owner) {
    const CGRect screen = UIScreen::mainScreen().bounds();
    auto view = std::make_shared<UIView>(screen);
    auto editBar = std::make_shared<UIView>(CGRectMake(0, 0, screen.width(), barHeight));
    auto table = std::make_shared<UITableView>(
        CGRectMake(0, barHeight, screen.width(), screen.height() - 2 * barHeight), UITableViewStyle::plain);
    table->rowHeight = 60;
    table->accessibilityIdentifier = "ftp.listTable";
    auto toolbar =
        std::make_shared<UIView>(CGRectMake(0, screen.height() - barHeight, screen.width(), barHeight));
    toolbar->tintColor = CloudUtility::getColor("c8252c");
    auto download = barButton(*editBar, 0, 3, "Download", "ftp.downloadButton");
    auto remove = barButton(*editBar, 1, 3, "Delete", "ftp.deleteButton");
    auto selectAll = barButton(*editBar, 2, 3, "Select All", "ftp.selectAllButton");
    auto upload = barButton(*toolbar, 0, 4, "Upload", "ftp.uploadButton");
    auto addFolder = barButton(*toolbar, 1, 4, "", "ftp.addFolderButton");
    addFolder->setImage(UIImage::imageNamed("add_folder_cloud"), UIControlStateNormal);
    addFolder->accessibilityLabel = "Add Folder";
    auto logout = barButton(*toolbar, 2, 4, "Logout", "ftp.logoutButton");
    auto stop = barButton(*toolbar, 3, 4, "Stop", "ftp.stopButton");
    auto indicator = std::make_shared<UIActivityIndicatorView>();
    view->addSubview(editBar);
    view->addSubview(table);
    view->addSubview(toolbar);
    view->addSubview(indicator);
    if (auto screenOwner = ownerAs<ListController>(owner)) {
        using Screen = ListController;
        table->dataSource = screenOwner;
        table->delegate = screenOwner;
        selectAll->addTarget(screenOwner, &Screen::btnSelectAllClicked,
                             "btnSelectAllClicked:", UIControlEventTouchUpInside);
        download->addTarget(screenOwner, &Screen::btnDownloadClicked,
                            "btnDownloadClicked:", UIControlEventTouchUpInside);
        remove->addTarget(screenOwner, &Screen::btnDeleteClicked,
                          "btnDeleteClicked:", UIControlEventTouchUpInside);
        upload->addTarget(screenOwner, &Screen::UploadFile, "UploadFile:", UIControlEventTouchUpInside);
        addFolder->addTarget(screenOwner, &Screen::btnAddNewFolderClicked,
                             "btnAddNewFolderClicked:", UIControlEventTouchUpInside);
        logout->addTarget(screenOwner, &Screen::logOutCurrentUser, "logOutCurrentUser",
                          UIControlEventTouchUpInside);
        stop->addTarget(screenOwner, &Screen::dismissBrowser, "dismissBrowser", UIControlEventTouchUpInside);
        screenOwner->tableView = table;
        screenOwner->activityIndicator = indicator;
        screenOwner->btnDownload = download;
        screenOwner->btnRemove = remove;
        screenOwner->btnSelectAll = selectAll;
        screenOwner->uploadButton = upload;
        screenOwner->addFolderButton = addFolder;
        screenOwner->logoutButton = logout;
        screenOwner->stopButton = stop;
        screenOwner->listOrCancelButton =
            UIBarButtonItem::initWithTitle("List", UIBarButtonItemStyle::plain, screenOwner,
                                           &Screen::listOrCancelAction, "listOrCancelAction:");
        screenOwner->urlText = std::make_shared<UITextField>(CGRectMake(0, 0, screen.width(), 30));
    }
    return {view};
}

std::vector<std::shared_ptr<UIView>> putForm(UIViewController* owner) {
    const CGRect screen = UIScreen::mainScreen().bounds();
    auto view = std::make_shared<UIView>(screen);
    auto url = formField(*view, 16, "ftp://host/folder/", "put.url");
    auto user = formField(*view, 64, "User name", "put.userName");
    auto password = formField(*view, 112, "Password", "put.password");
    password->secureTextEntry = true;
    auto status = std::make_shared<UILabel>(CGRectMake(16, 160, screen.width() - 32, 30));
    status->accessibilityIdentifier = "put.status";
    view->addSubview(status);
    auto indicator = std::make_shared<UIActivityIndicatorView>();
    view->addSubview(indicator);
    std::vector<std::shared_ptr<UIButton>> pictures;
    for (int tag = 0; tag < PutController::pictureCount; ++tag) {
        auto picture =
            std::make_shared<UIButton>(UIButtonType::custom, CGRectMake(16 + tag * 100, 210, 90, 90));
        picture->tag = tag;
        picture->accessibilityIdentifier = "put.picture" + std::to_string(tag);
        picture->accessibilityLabel = "Picture " + std::to_string(tag + 1);
        view->addSubview(picture);
        pictures.push_back(picture);
    }
    if (auto put = ownerAs<PutController>(owner)) {
        for (auto* field : {&url, &user, &password})
            (*field)->delegate = put;
        for (const auto& picture : pictures)
            picture->addTarget(put, &PutController::sendAction, "sendAction:", UIControlEventTouchUpInside);
        put->cancelButton = UIBarButtonItem::initWithTitle("Cancel", UIBarButtonItemStyle::plain, put,
                                                           &PutController::cancelAction, "cancelAction:");
        put->cancelButton->accessibilityIdentifier = "put.cancelButton";
        put->navigationItem().setRightBarButtonItem(put->cancelButton);
        put->urlText = url;
        put->usernameText = user;
        put->passwordText = password;
        put->statusLabel = status;
        put->activityIndicator = indicator;
    }
    return {view};
}

} // namespace

void registerFTPScreenNibs() {
    UINib::registerNib("FTPSettingViewController", settingForm);
    UINib::registerNib("ListController", browser);
    UINib::registerNib("PutController", putForm);
}

#include "cloud/webdav/WebDavLogin.h"

#include "cloud/webdav/WebDavAccount.h"
#include "cloud/webdav/WebDavRefusalText.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/webdav/WebDAVAddressRule.h"
#include "platform/kits/webdav/WebDAVClient.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/AppServices.h"
#include "shared/CloudUtility.h"
#include "shared/SignInNotSavedAlert.h"

#include <iterator>

namespace {

struct FormRow {
    const char* placeholder;
    const char* identifier;
};
// The placeholders as the form shows them, leading blanks included.
constexpr FormRow formRows[] = {{"  User name ", "webdav.userName"},
                                {"  Password ", "webdav.password"},
                                {"  Server Url (Required)", "webdav.serverURL"},
                                {"  Description", "webdav.description"}};

} // namespace

void WebDavLogin::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    appDelegate = appServices();
    setTitle("WebDav Login");
    auto self = sharedAs<WebDavLogin>();
    auto login = UIBarButtonItem::initWithTitle(NSLocalizedString("Login"), UIBarButtonItemStyle::plain, self,
                                                &WebDavLogin::checkFTPSetting, "checkFTPSetting");
    login->accessibilityIdentifier = "webdav.loginButton";
    navigationItem().setRightBarButtonItem(login);
    auto cancel = UIBarButtonItem::initWithTitle("Cancel", UIBarButtonItemStyle::plain, self,
                                                 &WebDavLogin::dismissView, "dismissView");
    cancel->accessibilityIdentifier = "webdav.cancelButton";
    navigationItem().setLeftBarButtonItem(cancel);

    const WebDavAccount stored = WebDavAccount::stored();
    strTitle = stored.description;
    strHost = stored.login;
    strUser = stored.userName;
    strPass = stored.password;

    // Each row keeps one field for the form's life, so text typed stays when its cell is made again.
    const std::string* storedTexts[] = {&strUser, &strPass, &strHost, &strTitle};
    std::shared_ptr<UITextField>* fields[] = {&userName, &passWord, &hostName, &port};
    for (std::size_t row = 0; row < std::size(formRows); ++row) {
        auto field = settextField(formRows[row].placeholder);
        field->accessibilityIdentifier = formRows[row].identifier;
        if (!storedTexts[row]->empty()) field->text = *storedTexts[row];
        *fields[row] = field;
    }
    passWord->secureTextEntry = true;
}

std::shared_ptr<UITextField> WebDavLogin::settextField(const std::string& placeholder) {
    const CGFloat width = tblView ? tblView->frame().width() : 0;
    auto field = std::make_shared<UITextField>(CGRectMake(5, 5, width - 10, 40));
    field->placeholder = placeholder;
    field->delegate = weakAs<UITextFieldDelegate>();
    return field;
}

std::shared_ptr<UITextField> WebDavLogin::fieldForRow(int row) const {
    switch (row) {
    case 0:
        return userName;
    case 1:
        return passWord;
    case 2:
        return hostName;
    case 3:
        return port;
    default:
        return nullptr;
    }
}

bool WebDavLogin::isUrl(const std::string& text) {
    return isAcceptableWebDAVAddress(text);
}

void WebDavLogin::dismissView() {
    ASSERT_MAIN_THREAD();
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
}

// -- checking --

void WebDavLogin::checkFTPSetting() {
    ASSERT_MAIN_THREAD();
    if (!isUrl(hostName->text)) {
        auto alert = UIAlertController::alertControllerWithTitle(NSLocalizedString("Webdav_Login"),
                                                                 NSLocalizedString("Please Input URL"),
                                                                 UIAlertControllerStyle::alert);
        alert->addAction(
            UIAlertAction::actionWithTitle(NSLocalizedString("OK"), UIAlertActionStyle::defaultStyle));
        presentViewController(alert, true);
        return;
    }
    passwordSaved_ = WebDavAccount{userName->text, passWord->text, hostName->text, port->text}.store();
    if (appDelegate) appDelegate->showHud();
    sendLoadRequest();
}

void WebDavLogin::setupClient() {
    client_ = WebDavAccount::stored().makeClient();
}

void WebDavLogin::sendLoadRequest() {
    ASSERT_MAIN_THREAD();
    // Made afresh each time: a check answers for the entries just stored, not for the first ones tried.
    setupClient();
    checkRequest_ = WebDAVRequest::propfindRequest("/", weakAs<WebDAVRequestDelegate>());
    client_->enqueueRequest(checkRequest_);
}

void WebDavLogin::requestDidSucceedWithResult(const WebDAVRequest& request, const WebDAVResult&) {
    ASSERT_MAIN_THREAD();
    if (&request != checkRequest_.get()) return;
    checkRequest_.reset();
    if (appDelegate) appDelegate->hidehud();
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(true, "webDavSuccess");
    defaults.synchronize();
    dismissView();
    alertIfSignInNotSaved("WebDAV", passwordSaved_);
}

void WebDavLogin::requestDidFailWithError(const WebDAVRequest& request, const Error& error) {
    ASSERT_MAIN_THREAD();
    if (appDelegate) appDelegate->hidehud();
    if (&request != checkRequest_.get()) return;
    checkRequest_.reset();
    CloudUtility::showAlrtWithTitle("Login error", webDavRefusalText(error.code, error.localizedDescription));
}

// -- table --

int WebDavLogin::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(std::size(formRows));
}

std::shared_ptr<UITableViewCell> WebDavLogin::cellForRowAtIndexPath(UITableView& tableView,
                                                                    const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "Cell");
    auto content = cell->contentView();
    while (!content->subviews().empty()) {
        const auto shown = content->subviews().back();
        shown->removeFromSuperview();
    }
    if (auto field = fieldForRow(indexPath.row)) content->addSubview(field);
    return cell;
}

void WebDavLogin::didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
}

bool WebDavLogin::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    return true;
}

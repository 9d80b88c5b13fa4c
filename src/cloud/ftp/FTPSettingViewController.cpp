#include "cloud/ftp/FTPSettingViewController.h"

#include "cloud/ftp/FTPFailure.h"
#include "cloud/ftp/FTPProgressDisplay.h"
#include "cloud/ftp/FTPStoredSettings.h"
#include "cloud/ftp/FTPTrace.h"
#include "cloud/ftp/NetworkManager.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ftp/FTPAddress.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/AppServices.h"
#include "shared/CloudUtility.h"
#include "shared/SignInNotSavedAlert.h"

#include <utility>

namespace {

struct FieldRow {
    const char* placeholder;
    const char* identifier;
    bool secure;
};
constexpr FieldRow fieldRows[] = {
    {"  Username (optional)", "ftp.userName", false},
    {"  Password (optional)", "ftp.password", true},
    {"  Host:Port (Required)", "ftp.host", false},
    {"  Title", "ftp.title", false},
};

} // namespace

void FTPSettingViewController::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    appDelegate = appServices();
    setTitle("FTP Server");
    auto login = UIBarButtonItem::initWithTitle(
        NSLocalizedString("Login"), UIBarButtonItemStyle::plain, sharedAs<FTPSettingViewController>(),
        &FTPSettingViewController::checkFTPSetting, "checkFTPSetting");
    login->accessibilityIdentifier = "ftp.loginButton";
    navigationItem().setRightBarButtonItem(login);
    auto cancel = UIBarButtonItem::initWithTitle("Cancel", UIBarButtonItemStyle::plain,
                                                 sharedAs<FTPSettingViewController>(),
                                                 &FTPSettingViewController::dismissView, "dismissView");
    cancel->accessibilityIdentifier = "ftp.cancelButton";
    navigationItem().setLeftBarButtonItem(cancel);

    auto& defaults = NSUserDefaults::standardUserDefaults();
    strTitle = defaults.stringForKey(FTPSettingKey::title).value_or("");
    strHost = defaults.stringForKey(FTPSettingKey::host).value_or("");
    strUser = defaults.stringForKey(FTPSettingKey::userName).value_or("");
    strPass = Keychain::shared().stringForAccount(FTPSettingKey::password).value_or("");

    // The fields live as long as the form, so "Login" reads them whether or not their rows were drawn.
    std::shared_ptr<UITextField>* fields[] = {&userName, &passWord, &hostName, &port};
    const std::string* texts[] = {&strUser, &strPass, &strHost, &strTitle};
    for (std::size_t row = 0; row < 4; ++row) {
        auto field = settextField(fieldRows[row].placeholder);
        field->accessibilityIdentifier = fieldRows[row].identifier;
        field->secureTextEntry = fieldRows[row].secure;
        if (!texts[row]->empty()) field->text = *texts[row];
        *fields[row] = field;
    }
}

std::shared_ptr<UITextField> FTPSettingViewController::settextField(const std::string& placeholder) {
    const CGFloat width = tblView ? tblView->frame().width() - 10 : 300;
    auto field = std::make_shared<UITextField>(CGRectMake(5, 5, width, 40));
    field->delegate = weakAs<FTPSettingViewController>();
    field->placeholder = placeholder;
    return field;
}

// -- table --

int FTPSettingViewController::numberOfRowsInSection(UITableView&, int) {
    return 4;
}

std::shared_ptr<UITableViewCell> FTPSettingViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                                 const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "Cell");
    for (const auto& subview : std::vector(cell->contentView()->subviews()))
        subview->removeFromSuperview();
    const std::shared_ptr<UITextField> fields[] = {userName, passWord, hostName, port};
    if (indexPath.row >= 0 && indexPath.row < 4) cell->contentView()->addSubview(fields[indexPath.row]);
    auto separator = std::make_shared<UIView>(CGRectMake(0, 43, view()->frame().width(), 1));
    separator->backgroundColor = CloudUtility::getColor("ececec");
    cell->contentView()->addSubview(separator);
    return cell;
}

void FTPSettingViewController::didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
}

bool FTPSettingViewController::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    return true;
}

// -- actions --

void FTPSettingViewController::dismissView() {
    // Leaving while the test listing runs ends it and takes its busy display down, with no verdict.
    if (isReceiving()) {
        closeNetworkStream();
        listData.reset();
        FTPProgressDisplay::hide(appDelegate.get());
        NetworkManager::sharedInstance().didStopNetworkOperation();
    }
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
}

void FTPSettingViewController::checkFTPSetting() {
    ASSERT_MAIN_THREAD();
    if (hostName->text.empty()) {
        presentOkAlert(std::nullopt, "Host ip is required to connect FTP");
        return;
    }
    // A second test while one runs would cross the two streams.
    if (isReceiving()) return;
    showIndicator("Loading");
    startReceive(hostName->text, userName->text, passWord->text);
    // A host with a user name or password in it is refused by the test, and kept nowhere: the user
    // defaults are plain text.
    if (FTPAddress::holdsUserInformation(hostName->text)) return;
    strTitle = port->text;
    strHost = hostName->text;
    strUser = userName->text;
    strPass = passWord->text;
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setString(strTitle, FTPSettingKey::title);
    defaults.setString(strHost, FTPSettingKey::host);
    defaults.setString(strUser, FTPSettingKey::userName);
    passwordSaved_ = Keychain::shared().setString(strPass, FTPSettingKey::password);
    (void)defaults.synchronize();
}

// -- the test listing --

void FTPSettingViewController::startReceive(const std::string& host, const std::string& user,
                                            const std::string& password) {
    const auto url = NetworkManager::sharedInstance().smartURLForString(host);
    if (!url) {
        updateStatus("Invalid URL");
        FTPProgressDisplay::hide(appDelegate.get());
        return;
    }
    listData.reset();
    networkStream = CFReadStreamCreateWithFTPURL(*url);
    if (!user.empty()) {
        networkStream->setProperty(user, kCFStreamPropertyFTPUserName);
        networkStream->setProperty(password, kCFStreamPropertyFTPPassword);
    }
    networkStream->setDelegate(weakAs<FTPSettingViewController>());
    networkStream->scheduleInRunLoop(RunLoop::main());
    networkStream->open();
    receiveDidStart();
}

void FTPSettingViewController::receiveDidStart() {
    updateStatus("Receiving");
    NetworkManager::sharedInstance().didStartNetworkOperation();
}

void FTPSettingViewController::stream(FTPStream& stream, NSStreamEvent eventCode) {
    ASSERT_MAIN_THREAD();
    switch (eventCode) {
    case NSStreamEvent::openCompleted:
        updateStatus("Opened connection");
        break;
    case NSStreamEvent::hasBytesAvailable:
        updateStatus("Receiving");
        readListing();
        break;
    case NSStreamEvent::errorOccurred:
        streamFailure_ = stream.streamError();
        stopReceiveWithStatus("Stream open error");
        break;
    case NSStreamEvent::hasSpaceAvailable:
    case NSStreamEvent::endEncountered:
        break;
    }
}

void FTPSettingViewController::readListing() {
    std::uint8_t buffer[CFReadStream::maximumReadLength];
    const long count = networkStream->read(buffer, sizeof buffer);
    if (count < 0) {
        stopReceiveWithStatus("Network read error");
        return;
    }
    if (count > 0) listData.append(buffer, static_cast<std::size_t>(count));
    const auto outcome = parseListData(count == 0);
    if (outcome == FTPListingReader::Outcome::pastLimit) {
        stopReceiveWithStatus(ftpListingPastLimitTitle);
    } else if (outcome == FTPListingReader::Outcome::notAListing) {
        consoleLog("FTP listing of " + strHost +
                   " could not be read: it holds a line longer than any listing line");
        stopReceiveWithStatus("Listing parse failed");
    } else if (count == 0) {
        if (const auto passedOver = listData.passedOverText(); !passedOver.empty())
            consoleLog("FTP listing of " + strHost + ": " + passedOver);
        stopReceiveWithStatus(std::nullopt);
    }
}

FTPListingReader::Outcome FTPSettingViewController::parseListData(bool listingEnded) {
    std::vector<FTPListingEntry> batch;
    const auto outcome = listData.parse(batch, listingEnded);
    for (auto& entry : batch)
        entry = entryByReencodingNameInEntry(entry, NSUTF8StringEncoding);
    if (!batch.empty()) addListEntries(batch);
    return outcome;
}

FTPListingEntry FTPSettingViewController::entryByReencodingNameInEntry(const FTPListingEntry& entry,
                                                                       NSStringEncoding encoding) {
    return entryWithNameReadIn(entry, encoding);
}

void FTPSettingViewController::showIndicator(const std::string&) {
    FTPProgressDisplay::showBusy(appDelegate.get());
}

void FTPSettingViewController::addListEntries(const std::vector<FTPListingEntry>& entries) {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    if (const auto& owner = entries.front().*kCFFTPResourceOwner) {
        defaults.setString(*owner, FTPSettingKey::hostName);
    } else {
        defaults.removeObjectForKey(FTPSettingKey::hostName);
    }
    (void)defaults.synchronize();
}

void FTPSettingViewController::closeNetworkStream() {
    if (!networkStream) return;
    networkStream->removeFromRunLoop(RunLoop::main());
    networkStream->setDelegate({});
    networkStream->close();
    networkStream.reset();
}

void FTPSettingViewController::stopReceiveWithStatus(const std::optional<std::string>& statusText) {
    closeNetworkStream();
    receiveDidStopWithStatus(statusText);
    listData.reset();
}

void FTPSettingViewController::receiveDidStopWithStatus(const std::optional<std::string>& statusText) {
    FTPProgressDisplay::hide(appDelegate.get());
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(!statusText.has_value(), FTPSettingKey::success);
    (void)defaults.synchronize();
    if (statusText == ftpListingPastLimitTitle) {
        presentOkAlert(ftpListingPastLimitTitle, listData.pastLimitText());
    } else if (statusText) {
        const FTPFailure failure = describeFTPFailure(std::exchange(streamFailure_, std::nullopt));
        presentOkAlert(failure.title, failure.message);
    } else {
        postFTPTrace("Logged in to " + strHost);
        if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
        alertIfSignInNotSaved("FTP", passwordSaved_);
    }
    status = statusText;
    NetworkManager::sharedInstance().didStopNetworkOperation();
}

void FTPSettingViewController::presentOkAlert(const std::optional<std::string>& title,
                                              const std::string& message) {
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("Ok", UIAlertActionStyle::defaultStyle, nullptr));
    presentViewController(alert, true);
}

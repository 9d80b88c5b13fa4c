#pragma once

#include "cloud/ftp/FTPListingReader.h"
#include "platform/kits/ftp/CFReadStream.h"
#include "platform/kits/ftp/NSStreamDelegate.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppServices;

// The FTP server form: user name, password, host (with an optional port) and a title. "Login" stores the
// four values (the password in the keychain) and tests the server by listing its root folder; a
// successful listing closes the form (the navigation controller presenting it) and stores the owner of
// the first listed entry as "ftpHostName"; a failed one leaves it open with an alert of its cause
// (FTPFailure). "Login" while a test runs does nothing. Nib "FTPSettingViewController" (FTPScreenNibs.h).
//
// Main thread only; the test's stream is scheduled on the main run loop.
class FTPSettingViewController : public UIViewController,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public UITextFieldDelegate,
                                 public NSStreamDelegate {
  public:
    FTPSettingViewController() : UIViewController("FTPSettingViewController") {}

    // -- outlet, wired by the nib --
    std::shared_ptr<UITableView> tblView;

    // -- state --
    std::string strTitle, strHost, strUser, strPass;
    std::shared_ptr<UITextField> userName, passWord, hostName, port;
    std::shared_ptr<CFReadStream> networkStream;
    FTPListingReader listData;
    std::optional<std::string> status;
    // The application's delegate, taken when the view loads, for the progress display.
    std::shared_ptr<AppServices> appDelegate;
    bool isReceiving() const { return networkStream != nullptr; }

    // -- actions --
    void checkFTPSetting();
    void dismissView();

    std::shared_ptr<UITextField> settextField(const std::string& placeholder);
    void startReceive(const std::string& host, const std::string& user, const std::string& password);
    void stopReceiveWithStatus(const std::optional<std::string>& statusText);
    void receiveDidStart();
    void receiveDidStopWithStatus(const std::optional<std::string>& statusText);
    void updateStatus(const std::string& statusText) { status = statusText; }
    void addListEntries(const std::vector<FTPListingEntry>& entries);
    // Reads the whole lines of listData (and once the listing has ended, its last line), each entry's
    // name re-encoded, and hands a batch that holds entries to addListEntries.
    FTPListingReader::Outcome parseListData(bool listingEnded);
    static FTPListingEntry entryByReencodingNameInEntry(const FTPListingEntry& entry,
                                                        NSStringEncoding encoding);
    // Shows the application's busy display; the text is not shown.
    void showIndicator(const std::string& text);

    // -- view controller --
    void viewDidLoad() override;

    // -- stream, text fields, table --
    void stream(FTPStream& aStream, NSStreamEvent eventCode) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                           const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;

  private:
    void readListing();
    // Takes the stream off the run loop and closes it; nothing when none runs.
    void closeNetworkStream();
    void presentOkAlert(const std::optional<std::string>& title, const std::string& message);

    // Why the connection failed, for the alert.
    std::optional<Error> streamFailure_;
    // Whether the keychain saved the password of the login being tried.
    bool passwordSaved_ = true;
};

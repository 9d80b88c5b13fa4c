#pragma once

#include "platform/kits/webdav/WebDAVRequestDelegate.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "platform/uikit/UIViewController.h"
#include "shared/AppServices.h"

#include <memory>
#include <string>

class WebDAVClient;

// The WebDAV account form: user name, password, server address and description, shown as the root of a
// presented navigation controller (nib "WebDavLogin", WebDavNibs.h). Login checks the address, stores the
// four entries (WebDavAccount) and asks the server for the root folder's properties with a client made
// from what it just stored; the server's answer sets "webDavSuccess" and closes the form, a refusal shows
// "Login error". Cancel closes it. Main thread only.
class WebDavLogin : public UIViewController,
                    public UITableViewDataSource,
                    public UITableViewDelegate,
                    public UITextFieldDelegate,
                    public WebDAVRequestDelegate {
  public:
    WebDavLogin() : UIViewController("WebDavLogin") {}

    // -- the fields of rows 0 to 3; made when the view loads --
    std::shared_ptr<UITextField> userName;
    std::shared_ptr<UITextField> passWord;
    std::shared_ptr<UITextField> hostName;
    std::shared_ptr<UITextField> port;

    // -- the stored entries as read when the view loaded --
    std::string strUser;
    std::string strPass;
    std::string strHost;
    std::string strTitle;

    // -- outlet, wired by the nib --
    std::shared_ptr<UITableView> tblView;

    // Login: validates, stores, checks against the server.
    void checkFTPSetting();
    // Cancel: closes the form.
    void dismissView();
    std::shared_ptr<UITextField> settextField(const std::string& placeholder);
    static bool isUrl(const std::string& text);
    // Makes the client afresh from the stored entries and queues the PROPFIND of "/".
    void sendLoadRequest();
    void setupClient();
    const std::shared_ptr<WebDAVClient>& client() const { return client_; }

    // Taken when the view loads; its progress display shows the screen's work.
    std::shared_ptr<AppServices> appDelegate;

    // -- view controller --
    void viewDidLoad() override;

    // -- table --
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                           const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;

    // -- text fields --
    bool textFieldShouldReturn(UITextField& textField) override;

    // -- WebDAV requests --
    void requestDidSucceedWithResult(const WebDAVRequest& request, const WebDAVResult& result) override;
    void requestDidFailWithError(const WebDAVRequest& request, const Error& error) override;

  private:
    std::shared_ptr<UITextField> fieldForRow(int row) const;

    std::shared_ptr<WebDAVClient> client_;
    // Whether the keychain saved the password of the account being checked.
    bool passwordSaved_ = true;
    std::shared_ptr<WebDAVRequest> checkRequest_;
};

#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/kits/ftp/CFWriteStream.h"
#include "platform/kits/ftp/NSStreamDelegate.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Puts one local picture onto an FTP server folder through a write stream, with a form of its own: the
// folder's URL, a user name and a password (kept under "CreateDirURLText", "Username" and, in the
// keychain, "Password"; the URL field is filled from "PutURLText"). Tapping a picture control starts the
// put of the picture of its tag; the status label follows it. Nib "PutController" (FTPScreenNibs.h).
//
// Main thread only; the stream is scheduled on the main run loop.
class PutController : public UIViewController, public UITextFieldDelegate, public NSStreamDelegate {
  public:
    PutController() : UIViewController("PutController") {}
    // A put still running is stopped with "Stopped".
    ~PutController() override;

    // -- outlets, wired by the nib --
    std::shared_ptr<UITextField> urlText, usernameText, passwordText;
    std::shared_ptr<UILabel> statusLabel;
    std::shared_ptr<UIActivityIndicatorView> activityIndicator;
    std::shared_ptr<UIBarButtonItem> cancelButton;

    // -- state --
    std::shared_ptr<CFWriteStream> networkStream;
    std::optional<FileDescriptor> fileStream;
    bool isSending() const { return networkStream != nullptr; }
    std::array<std::uint8_t, 32768> buffer{};
    std::uint64_t bufferOffset = 0;
    std::uint64_t bufferLimit = 0;

    // The pictures of the controls, by tag: copies in the temporary folder of the bundle's pictures.
    static std::optional<std::string> pictureForTag(int tag);
    static constexpr int pictureCount = 3;

    // -- actions --
    void sendAction(const std::shared_ptr<UIControl>& sender);
    void cancelAction();
    void startSend(const std::string& filePath);
    void stopSendWithStatus(const std::optional<std::string>& statusText);
    void sendDidStart();
    void sendDidStopWithStatus(const std::optional<std::string>& statusText);
    void updateStatus(const std::string& statusText) { statusLabel->text = statusText; }

    // -- view controller, stream, text fields --
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void stream(FTPStream& aStream, NSStreamEvent eventCode) override;
    void textFieldDidEndEditing(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;

  private:
    void sendMore();
};

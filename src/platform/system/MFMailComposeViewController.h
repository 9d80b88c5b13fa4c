#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"
#include "platform/system/MailMessage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class MFMailComposeViewController;

enum class MFMailComposeResult { cancelled, saved, sent, failed };

class MFMailComposeViewControllerDelegate {
  public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    // The composer stays on screen until the delegate dismisses it.
    virtual void mailComposeControllerDidFinishWithResult(MFMailComposeViewController& controller,
                                                          MFMailComposeResult result,
                                                          const std::optional<Error>& error) = 0;
};

// The mail composer, on a terminal: a screen with the subject, the recipients and the attachments' names,
// and the bar items "Cancel" and "Send"; presented without a navigation controller, it shows the same two
// as buttons of its own, so it can always be sent or left. Sending writes the mail as an RFC 5322 .eml file
// into the data folder's "Outbox" (ApplicationHome) and writes "Mail saved to PATH" to the console; the
// delegate then hears sent, or failed with the error when the file could not be written.
//
// Main thread only.
class MFMailComposeViewController : public UIViewController {
  public:
    // A mail can always be written to the Outbox.
    static bool canSendMail() { return true; }
    // The folder finished mails are written into.
    static std::string outboxPath();

    std::weak_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate;

    void setSubject(const std::string& subject) { message_.subject = subject; }
    void setToRecipients(std::vector<std::string> recipients) {
        message_.toRecipients = std::move(recipients);
    }
    void setMessageBody(const std::string& body, bool isHTML);
    void addAttachmentData(Data data, const std::string& mimeType, const std::string& fileName);
    const MailMessage& message() const { return message_; }

    // The bar items' actions.
    void sendMail();
    void cancelMail();
    // Where the last sent mail was written; none before.
    const std::optional<std::string>& savedPath() const { return savedPath_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

  private:
    std::shared_ptr<UIButton> makeOwnButton(const std::string& title, const std::string& identifier,
                                            void (MFMailComposeViewController::*action)(),
                                            const std::string& actionName);

    Result<std::string> writeToOutbox() const;
    void finish(MFMailComposeResult result, const std::optional<Error>& error);

    MailMessage message_;
    std::optional<std::string> savedPath_;
    std::vector<std::shared_ptr<UIButton>> ownButtons_;
};

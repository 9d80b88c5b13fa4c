#include "platform/system/MFMailComposeViewController.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/SystemNotice.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

#include <atomic>
#include <chrono>
#include <unistd.h>

std::string MFMailComposeViewController::outboxPath() {
    return ApplicationHome::path() + "/Outbox";
}

void MFMailComposeViewController::setMessageBody(const std::string& body, bool isHTML) {
    message_.body = body;
    message_.bodyIsHTML = isHTML;
}

void MFMailComposeViewController::addAttachmentData(Data data, const std::string& mimeType,
                                                    const std::string& fileName) {
    message_.attachments.push_back({std::move(data), mimeType, fileName});
}

void MFMailComposeViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle("New Message");
    auto self = sharedAs<MFMailComposeViewController>();
    auto cancel = UIBarButtonItem::initWithTitle("Cancel", UIBarButtonItemStyle::plain, self,
                                                 &MFMailComposeViewController::cancelMail, "cancelMail");
    cancel->accessibilityIdentifier = "mail.cancelButton";
    auto send = UIBarButtonItem::initWithTitle("Send", UIBarButtonItemStyle::done, self,
                                               &MFMailComposeViewController::sendMail, "sendMail");
    send->accessibilityIdentifier = "mail.sendButton";
    navigationItem().setLeftBarButtonItem(cancel);
    navigationItem().setRightBarButtonItem(send);
    std::string summary = "Subject: " + message_.subject;
    for (const auto& attachment : message_.attachments)
        summary += "\nAttachment: " + attachment.fileName;
    auto label = std::make_shared<UILabel>(view()->bounds());
    label->text = summary;
    view()->addSubview(label);
    ownButtons_ = {
        makeOwnButton("Cancel", "mail.cancelButton", &MFMailComposeViewController::cancelMail, "cancelMail"),
        makeOwnButton("Send", "mail.sendButton", &MFMailComposeViewController::sendMail, "sendMail")};
}

std::shared_ptr<UIButton>
MFMailComposeViewController::makeOwnButton(const std::string& title, const std::string& identifier,
                                           void (MFMailComposeViewController::*action)(),
                                           const std::string& actionName) {
    auto button = std::make_shared<UIButton>(UIButtonType::system, CGRectMake(0, 0, 80, 44));
    button->setTitle(title, UIControlStateNormal);
    button->accessibilityIdentifier = identifier;
    button->hidden = true;
    button->addTarget(sharedAs<MFMailComposeViewController>(), action, actionName,
                      UIControlEventTouchUpInside);
    view()->addSubview(button);
    return button;
}

void MFMailComposeViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Presented bare, the composer has no bar for its items: it shows the same two as buttons of its own.
    const bool bare = !navigationController();
    for (const auto& button : ownButtons_)
        button->hidden = !bare;
}

void MFMailComposeViewController::sendMail() {
    ASSERT_MAIN_THREAD();
    auto written = writeToOutbox();
    if (!written) {
        // Told where a saved mail's place is told: the screen that asked for it only closes the composer.
        SystemNotice::post("Mail not saved: " + written.error().localizedDescription);
        finish(MFMailComposeResult::failed, written.error());
        return;
    }
    savedPath_ = *written;
    SystemNotice::post("Mail saved to " + *written);
    finish(MFMailComposeResult::sent, std::nullopt);
}

void MFMailComposeViewController::cancelMail() {
    ASSERT_MAIN_THREAD();
    finish(MFMailComposeResult::cancelled, std::nullopt);
}

Result<std::string> MFMailComposeViewController::writeToOutbox() const {
    const std::string folder = outboxPath();
    if (auto made = NSFileManager::defaultManager().createDirectoryAtPath(folder, true); !made)
        return made.error();
    static std::atomic<unsigned> sequence = 0;
    const auto now = std::chrono::system_clock::now();
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::string stem =
        std::to_string(milliseconds) + "-" + std::to_string(getpid()) + "-" + std::to_string(sequence++);
    const std::string path = folder + "/" + stem + ".eml";
    if (NSFileManager::defaultManager().attributesOfItemAtPath(path))
        return Error{"Outbox file exists: " + path};
    if (auto written =
            writeFileAtomically(path, message_.rfc5322Text(now, stem + "@quorvane.localhost"), 0600);
        !written)
        return written.error();
    return path;
}

void MFMailComposeViewController::finish(MFMailComposeResult result, const std::optional<Error>& error) {
    if (auto delegate = mailComposeDelegate.lock())
        delegate->mailComposeControllerDidFinishWithResult(*this, result, error);
}

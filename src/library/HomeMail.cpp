/*
 * Mails the selected recordings from the home screen. mailSelectedFiles checks that something is
 * selected, that the files total at most 25 MB and that mail can be sent, then attaches each file
 * read from disk, clears the selection and presents the composer inside a navigation controller.
 * The screen, as the composer's delegate, routes its close to didFinish, which dismisses it,
 * confirms a sent mail and calls editing() while the table is still editing.
 */
#include "library/HomeMail.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/Globals.h"
#include "shared/UIColorExtensions.h"
#include "shared/ViewControllerExtensions.h"

namespace {
// Compared with the running total, counted in megabytes of 1048576 bytes.
constexpr double attachmentLimitMegabytes = 25;
} // namespace

void HomeMail::presentOKAlert(const std::optional<std::string>& title, const std::string& message) {
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle));
    screen_.presentViewController(alert, true);
}

void HomeMail::mailSelectedFiles() {
    ASSERT_MAIN_THREAD();
    auto& selection = screen_.arrTemp;
    if (selection.empty()) {
        showTopMostAlert(NSLocalizedString("Email"), NSLocalizedString("Select a file to mail"));
        return;
    }
    // The sum is checked after each file, so the loop stops at the first file that takes it past
    // 25: files of 10, 10 and 6 MB fail at the third, while a total of exactly 25 passes.
    double megabytes = 0;
    for (const auto& file : selection) {
        megabytes += static_cast<double>(file->fileSize()) / 1048576.0;
        if (megabytes > attachmentLimitMegabytes) {
            presentOKAlert("Attachment Error", "File size exceeds 25MB cannot supported");
            return;
        }
    }
    if (!MFMailComposeViewController::canSendMail()) {
        presentOKAlert("Quorvane", "Email not setup Please set up email account on your iPhone/iPad");
        return;
    }
    auto composer = std::make_shared<MFMailComposeViewController>();
    screen_.picker = composer;
    composer->mailComposeDelegate =
        std::weak_ptr<MFMailComposeViewControllerDelegate>(screen_.sharedAs<HomeVC>());
    for (const auto& file : selection) {
        auto data = NSFileManager::defaultManager().contentsAtPath(file->url.path());
        // An attachment that cannot be read cancels the mail.
        if (!data) return;
        // The type is built from the extension, so a file ending in m4a is attached as
        // application/m4a under its own file name.
        composer->addAttachmentData(std::move(*data), "application/" + file->url.pathExtension(),
                                    file->url.lastPathComponent());
    }
    composer->setMessageBody("", false);
    composer->setSubject("High Quality Mp3 Recordings From Quorvane");
    // Cleared only once every attachment was read; an unreadable file returns above with the
    // selection kept.
    selection.clear();
    // The composer's bar holds its Send and Cancel items.
    auto navigation = UINavigationController::initWithRootViewController(composer);
    navigation->navigationBar()->barTintColor = initWithHex("171717");
    // Full screen on a phone; on other devices a form sheet that covers vertically.
    if (isPhone()) {
        navigation->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
    } else {
        navigation->modalTransitionStyle = UIModalTransitionStyle::coverVertical;
        navigation->modalPresentationStyle = UIModalPresentationStyle::formSheet;
    }
    screen_.presentViewController(navigation, true);
}

void HomeMail::didFinish(MFMailComposeViewController& controller, MFMailComposeResult result) {
    ASSERT_MAIN_THREAD();
    std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
    // The alert and the edit-mode change run in the dismissal's completion, after the composer is
    // off screen, and only while the screen is alive.
    controller.dismissViewControllerAnimated(true, [weakSelf, result] {
        auto self = weakSelf.lock();
        if (!self) return;
        // Only a sent mail is confirmed; saved, cancelled and failed results close without an
        // alert.
        if (result == MFMailComposeResult::sent)
            self->mail_->presentOKAlert(std::nullopt, "Your Mail has been sent successfully");
        // Coming back on screen may have left edit mode already.
        if (self->tblViewMp3Files->isEditing()) self->editing();
    });
}

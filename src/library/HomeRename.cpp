/*
 * Renames a recording from a row's menu. presentRenameAlert offers the current name without its
 * extension, and Submit passes the field's text to renameFile, which trims it, rejects empty or
 * invalid names and ignores trash rows. A local row is renamed by the view model; an iCloud row
 * has its cloud document renamed first, and only on success does the model rename the mirror copy
 * and a new fetch of the cloud list start. Both roads end in showRenameOutcome, which alerts on a
 * taken name or a failed move and otherwise updates the empty state.
 */
#include "library/HomeRename.h"

#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafeJoin.h"
#include "platform/kits/ICloud.h"
#include "platform/uikit/UIAlertController.h"
#include "shared/DocumentsLayout.h"
#include "shared/StringExtensions.h"
#include "shared/TextFieldExtensions.h"
#include "shared/ViewControllerExtensions.h"

#include <algorithm>
#include <cerrno>

namespace {

// Names the lists would hide (hidden ones, the special folders), names that leave the folder, and names
// with control characters are no recording names.
bool isValidRecordingName(const std::string& name) {
    // Slashes of either kind and the other listed characters fail, so "a/b" and "x:y" are
    // rejected.
    if (name.find_first_of("/\\:?\"<>|") != std::string::npos) return false;
    // front() needs at least one character; renameFile rejects an empty name before calling. The
    // folder names are compared case-sensitively, so "icloud" passes.
    if (name == "." || name == ".." || name.front() == '.' || name == "ICloud" || name == "Deleted")
        return false;
    return std::none_of(name.begin(), name.end(), [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        // Bytes 0x00 to 0x1f and 0x7f fail; bytes of 0x80 and above, as in UTF-8 letters, pass.
        return byte < 0x20 || byte == 0x7f;
    });
}

} // namespace

void HomeRename::presentRenameAlert(const HomeVC::RowFile& rowFile) {
    auto alert = UIAlertController::alertControllerWithTitle(
        NSLocalizedString("Rename"), NSLocalizedString("DocName"), UIAlertControllerStyle::alert);
    // The field shows the name without its extension, so the extension is not offered for editing.
    const std::string name = stringByDeletingPathExtension(rowFile.file->nameWithExtension());
    alert->addTextFieldWithConfigurationHandler(
        [&name](UITextField& field) { configure(field, "Name", UIKeyboardType::defaultType, name); });
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
    // The Submit action holds the alert weakly, as a strong capture would let the alert own itself
    // through its own action.
    std::weak_ptr<UIAlertController> weakAlert = alert;
    alert->addAction(UIAlertAction::actionWithTitle(
        "Submit", UIAlertActionStyle::defaultStyle, [weakSelf, weakAlert, rowFile](UIAlertAction&) {
            auto self = weakSelf.lock();
            auto shown = weakAlert.lock();
            if (!self || !shown) return;
            // A missing text (nullopt) does nothing; an empty one still reaches renameFile and
            // gets the EnterDocument alert.
            firstTextFieldText(*shown, [self, rowFile](std::optional<std::string> text) {
                if (text) self->renameFile(*text, rowFile);
            });
        }));
    screen_.presentViewController(alert, true);
}

void HomeRename::renameFile(const std::string& newName, const HomeVC::RowFile& rowFile) {
    ASSERT_MAIN_THREAD();
    // Trimmed first, so "  take 2 \n" becomes "take 2" and an entry of only blanks counts as
    // empty.
    const std::string name = trimmingWhitespaceAndNewlines(newName);
    if (name.empty()) {
        showTopMostAlert(NSLocalizedString("Rename"), NSLocalizedString("EnterDocument"));
        return;
    }
    if (!isValidRecordingName(name)) {
        showTopMostAlert(NSLocalizedString("Rename"), NSLocalizedString("Please enter a valid name"));
        return;
    }
    // Trash rows, and any row while the Deleted folder is shown, are not renamed and show no
    // alert.
    if (screen_.isDeletedFolder || rowFile.list == HomeVC::RowList::trash) return;
    if (rowFile.list == HomeVC::RowList::iCloud) {
        renameICloudRecording(rowFile, name);
        return;
    }
    showRenameOutcome(screen_.viewModel->renameLocalFile(rowFile.file->path(), name));
}

void HomeRename::renameICloudRecording(const HomeVC::RowFile& rowFile, const std::string& name) {
    // The row may have left the list while the alert was up; then nothing is renamed.
    if (!screen_.isStillListed(rowFile)) return;
    const std::string formerName = rowFile.file->nameWithExtension();
    // The extension is lower-cased, so Take.MP3 renamed to Memo becomes Memo.mp3.
    const std::string newFileName = name + "." + lowercased(rowFile.file->url.pathExtension());
    const auto target = safeJoin(iCloudFolderPath(), newFileName);
    if (!target) return;
    // An existing mirror file of the new name stops the rename before iCloud is asked.
    if (NSFileManager::defaultManager().attributesOfItemAtPath(*target)) {
        showTopMostAlert(NSLocalizedString("File Exists"), NSLocalizedString("Eneter Diff Name"));
        return;
    }
    // The cloud document is renamed first; the mirror follows only when iCloud took the new name, so the
    // two never part.
    std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
    ICloud::sharedCloud().renameOriginalDocument(
        formerName, newFileName, [weakSelf, rowFile, name](std::optional<Error> error) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (error) {
                // EEXIST from the cloud rename gets the same alert as a name already taken in the
                // mirror; any other error shows its own description.
                if (error->code == EEXIST) {
                    showTopMostAlert(NSLocalizedString("File Exists"), NSLocalizedString("Eneter Diff Name"));
                } else {
                    showTopMostAlert("Error", error->localizedDescription);
                }
                return;
            }
            // The mirror copy is renamed through the model only now, and the cloud list is fetched
            // again in the background so the mirror picks the document up under its new name.
            self->rename_->showRenameOutcome(self->viewModel->renameICloudFile(rowFile.file->path(), name));
            if (auto files = ICloud::sharedCloud().getListOfCloudFiles()) {
                DispatchQueue::global(QualityOfService::background).async([weakSelf, files = *files] {
                    if (auto home = weakSelf.lock()) home->fetchICloudDocuments(files);
                });
            }
        });
}

void HomeRename::showRenameOutcome(const RenameOutcome& outcome) {
    // Only renamed reaches the empty-state update; nameTaken and moveFailed alert, while notListed
    // and invalidName return without an alert.
    switch (outcome.status) {
    case RenameStatus::renamed:
        break;
    case RenameStatus::nameTaken:
        showTopMostAlert(NSLocalizedString("File Exists"), NSLocalizedString("Eneter Diff Name"));
        return;
    case RenameStatus::moveFailed:
        showTopMostAlert("Error", outcome.errorDescription);
        return;
    case RenameStatus::notListed:
    case RenameStatus::invalidName:
        return;
    }
    // The model listed the folder again and reported; the table shows the new name.
    screen_.updateEmptyState();
}

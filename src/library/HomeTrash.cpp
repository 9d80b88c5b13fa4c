/*
 * Moves recordings to the Deleted folder and manages the trash for the home screen. A single row
 * goes through presentDeleteSheet, which stores the row on the screen before Delete calls
 * deleteSelectedFiles; a selection made in edit mode is moved from arrTempDeleted, or from arrTemp
 * when that is empty. moveRecordingsToDeleted has the model move the files, then deletes each
 * moved file's iCloud document, and for files outside the mirror folder adds them to the app's
 * deleted items and lowers the stored recording count. The trash list offers emptying it and
 * restoring one file, found again by path.
 */
#include "library/HomeTrash.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ICloud.h"
#include "platform/uikit/UIAlertController.h"
#include "shared/AppServices.h"
#include "shared/DocumentsLayout.h"
#include "shared/Globals.h"
#include "shared/SettingsKeys.h"
#include "shared/ViewControllerExtensions.h"

#include <algorithm>
#include <utility>

void HomeTrash::presentDeleteSheet(std::optional<IndexPath> indexPath, std::optional<HomeVC::RowFile> rowFile,
                                   std::shared_ptr<UIView> sourceView) {
    ASSERT_MAIN_THREAD();
    // Stored on the screen because the sheet's Delete action reads them later, through
    // deleteSelectedFiles.
    screen_.selectedIndexPath = indexPath;
    screen_.selectedFile = std::move(rowFile);
    auto sheet =
        UIAlertController::alertControllerWithTitle("Are you sure you want to move this file to deleted?",
                                                    std::nullopt, UIAlertControllerStyle::actionSheet);
    std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
    sheet->addAction(
        UIAlertAction::actionWithTitle(NSLocalizedString("Cancel"), UIAlertActionStyle::destructive));
    sheet->addAction(UIAlertAction::actionWithTitle(
        NSLocalizedString("Delete"), UIAlertActionStyle::destructive, [weakSelf](UIAlertAction&) {
            if (auto self = weakSelf.lock()) self->deleteSelectedFiles();
        }));
    // Off a phone the action sheet is shown as a popover, which takes the source view as its
    // anchor.
    if (!isPhone()) {
        if (auto popover = sheet->popoverPresentationController()) popover->sourceView = sourceView;
    }
    screen_.presentViewController(sheet, true);
}

void HomeTrash::deleteSelectedFiles() {
    ASSERT_MAIN_THREAD();
    // A selection wins over a stored single row; with neither, the stored row is used once and
    // cleared by the exchange, so a second Delete does nothing.
    if (screen_.arrTemp.empty() && screen_.arrTempDeleted.empty()) {
        if (!screen_.selectedFile) return;
        const auto rowFile = *std::exchange(screen_.selectedFile, std::nullopt);
        // The list may have changed while the sheet was up; a row no longer listed is not moved.
        if (!screen_.isStillListed(rowFile)) return;
        // Local and iCloud rows alike go to the trash; the iCloud document follows a successful move.
        const auto moves = moveRecordingsToDeleted({rowFile.file});
        // Only the first failure is shown.
        if (!moves.failures.empty()) showTopMostAlert("Error", moves.failures.front());
        screen_.updateEmptyState();
        return;
    }
    // The selection's own files; the copies in arrTemp name the same paths of the documents folder.
    moveRecordingsToDeleted(screen_.arrTempDeleted.empty() ? screen_.arrTemp : screen_.arrTempDeleted);
    // Failures of a selection move are not reported; the table reloads and editing() runs
    // afterwards.
    screen_.tblViewMp3Files->reloadData();
    screen_.editing();
}

HomeViewModel::TrashMoves HomeTrash::moveRecordingsToDeleted(const HomeVC::Files& files) {
    for (const auto& file : files)
        consoleLog(file->path());
    // Only the files the model reports as moved have their iCloud document deleted and are
    // counted.
    auto moves = screen_.viewModel->moveToDeleted(files);
    auto& defaults = NSUserDefaults::standardUserDefaults();
    for (const auto& moved : moves.moved) {
        // Deleted by name with extension for every moved file, whether it came from the mirror
        // folder or not.
        deleteICloudDocument(moved->nameWithExtension());
        // An exact string comparison of the file's folder with the mirror folder; only files
        // outside it enter deletedItems and lower recordingCount.
        const bool mirrored = stringByDeletingLastPathComponent(moved->path()) == iCloudFolderPath();
        if (!mirrored) {
            if (auto delegate = appServices()) delegate->deletedItems().push_back(moved);
            // Clamped at zero: a stored count of 0 stays 0 instead of becoming −1.
            defaults.setInteger(
                std::max<std::int64_t>(0, defaults.integerForKey(SettingsKey::recordingCount) - 1),
                SettingsKey::recordingCount);
        }
    }
    return moves;
}

void HomeTrash::deleteICloudDocument(const std::string& name) {
    std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
    ICloud::sharedCloud().deleteDocumentWithName(name, [weakSelf](std::optional<Error> error) {
        // With the screen gone, a failure is still logged here instead of through
        // iCloudDeleteCompleted.
        if (auto self = weakSelf.lock()) {
            self->iCloudDeleteCompleted(error);
        } else if (error) {
            consoleLog("Error deleting document: " + error->localizedDescription);
        }
    });
}

void HomeTrash::deleteAllFile() {
    ASSERT_MAIN_THREAD();
    auto alert = UIAlertController::alertControllerWithTitle(
        "Are you sure you want to permanently delete all files?", "", UIAlertControllerStyle::alert);
    std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
    alert->addAction(
        UIAlertAction::actionWithTitle("Yes", UIAlertActionStyle::defaultStyle, [weakSelf](UIAlertAction&) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The trash is emptied only while the Deleted folder is shown; the button is disabled
            // either way.
            if (self->isDeletedFolder) self->deletedViewModel->emptyTrash();
            if (self->deleteAllButton) self->deleteAllButton->enabled = false;
        }));
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::defaultStyle));
    screen_.presentViewController(alert, true);
}

void HomeTrash::confirmRestore(const IndexPath& indexPath) {
    // A row that no longer resolves shows no sheet.
    const auto rowFile = screen_.rowFileAtIndexPath(indexPath);
    if (!rowFile) return;
    auto sheet = UIAlertController::alertControllerWithTitle(
        "Are you sure you want to move this file to Local Recording's?", std::nullopt,
        UIAlertControllerStyle::actionSheet);
    std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
    sheet->addAction(UIAlertAction::actionWithTitle(
        "Move File", UIAlertActionStyle::destructive, [weakSelf, rowFile](UIAlertAction&) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The file the sheet was opened for, wherever the trash list has put it since.
            const auto& trash = self->arrDeletedItem();
            const auto found = std::find_if(trash.begin(), trash.end(), [&rowFile](const auto& file) {
                return file->path() == rowFile->file->path();
            });
            // Not found means the file left the trash while the sheet was open, and nothing is
            // restored.
            if (found == trash.end()) return;
            // The trash list's File is never the one appended on deletion, which names the recording's old
            // place: the first deleted item of the same name leaves the delegate's list.
            if (auto delegate = appServices()) {
                const auto name = rowFile->file->nameWithExtension();
                auto& deleted = delegate->deletedItems();
                const auto same = std::find_if(deleted.begin(), deleted.end(), [&name](const auto& item) {
                    return item->nameWithExtension() == name;
                });
                // When no deleted item matches, nothing is removed and the restore still goes
                // ahead.
                if (same != deleted.end()) deleted.erase(same);
            }
            // The index is the file's position in the trash list found above: the third entry
            // gives 2.
            self->deletedViewModel->restoreFile(static_cast<std::size_t>(found - trash.begin()));
        }));
    sheet->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    if (!isPhone()) {
        if (auto popover = sheet->popoverPresentationController()) {
            popover->sourceView = screen_.view();
            popover->sourceRect = screen_.tblViewMp3Files->bounds();
            // Anchored to the table's whole bounds with no arrow, rather than pointing at a row.
            popover->permittedArrowDirections = 0;
        }
    }
    screen_.presentViewController(sheet, true);
}

/*
 * Keeps a local mirror folder of the iCloud documents for the home screen. setUp wires pull to
 * refresh, makes the screen the kit's delegate, and hands the current cloud list to a background
 * fetch. Each fetched document reaches writeICloudMirrorFile, which writes it over the mirror copy
 * unless that copy is newer and then asks the model to list the iCloud files again. The delegate
 * callbacks end the refresh control, and scheduleICloudReload replaces any reload still waiting
 * with a new one 0.4 s out. The closures hold the screen weakly, so results that arrive after the
 * screen is gone are dropped.
 */
#include "library/HomeICloudMirror.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafeJoin.h"
#include "platform/kits/ICloud.h"
#include "platform/uikit/UIAlertController.h"
#include "shared/DocumentsLayout.h"

#include <string_view>

// The refresh control goes onto the table and a pull calls refreshCloudList through the screen; it
// is ended by the delegate callbacks below, not here.
void HomeICloudMirror::setUp() {
    screen_.refreshControl = std::make_shared<UIRefreshControl>();
    screen_.refreshControl->addTarget(screen_.sharedAs<HomeVC>(), &HomeVC::refreshCloudList,
                                      "refreshCloudList", UIControlEventValueChanged);
    screen_.tblViewMp3Files->refreshControl = screen_.refreshControl;
    auto& cloud = ICloud::sharedCloud();
    // The kit holds the screen only weakly, so its delegate calls stop reaching it once the screen
    // is gone.
    cloud.setDelegate(std::weak_ptr<ICloudDelegate>(screen_.sharedAs<HomeVC>()));
    cloud.setVerboseLogging(true);
    cloud.setupiCloudDocumentSync();
    const auto files = cloud.getListOfCloudFiles();
    // With no list yet (nullopt) nothing is logged or fetched; an empty list logs an empty name
    // line and starts a fetch that retrieves nothing.
    if (!files) return;
    std::string names;
    // Last path components joined with ", ": for a.mp3 and b.mp3 the line reads "iCloud files:
    // a.mp3, b.mp3".
    for (const auto& file : *files)
        names += (names.empty() ? "" : ", ") + file.lastPathComponent();
    consoleLog("iCloud files: " + names);
    std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
    // The list is copied into the closure, so the background fetch does not read the optional this
    // call owns.
    DispatchQueue::global(QualityOfService::background).async([weakSelf, files = *files] {
        if (auto self = weakSelf.lock()) self->fetchICloudDocuments(files);
    });
}

void HomeICloudMirror::refreshCloudList() {
    ICloud::sharedCloud().updateFiles();
}

// One retrieval per listed file, by its last path component; each result writes its own mirror
// file and reloads the list, so results land one at a time in no set order.
void HomeICloudMirror::fetchICloudDocuments(const std::vector<URL>& files) {
    std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
    for (const auto& file : files) {
        ICloud::sharedCloud().retrieveCloudDocumentWithName(
            file.lastPathComponent(), [weakSelf](std::optional<ICloudDocument> document,
                                                 std::optional<Data> data, std::optional<Error> error) {
                if (auto self = weakSelf.lock()) self->writeICloudMirrorFile(document, data, error);
            });
    }
}

void HomeICloudMirror::writeICloudMirrorFile(const std::optional<ICloudDocument>& document,
                                             const std::optional<Data>& data,
                                             const std::optional<Error>& error) {
    // A failed retrieval, or one lacking the document or its data, leaves both the mirror and the
    // list as they are.
    if (error || !document || !data) return;
    // safeJoin yields nothing for a name that would not stay inside the mirror folder, and such a
    // document is skipped.
    const auto path = safeJoin(iCloudFolderPath(), document->fileURL.lastPathComponent());
    if (!path) return;
    // A copy changed here since iCloud last saved the document is newer than what the fetch brought.
    const auto local = NSFileManager::defaultManager().attributesOfItemAtPath(*path);
    // Only a strictly newer local copy is kept: with a local time of 12 against a document time of
    // 10 nothing is written, while equal times, no local file or no document date all let the
    // fetched data be written.
    const bool localIsNewer =
        local && document->fileModificationDate && local->modificationDate > *document->fileModificationDate;
    if (!localIsNewer) {
        // The bytes are viewed as characters without a copy; a failed write is only logged and the
        // list is still reloaded below.
        const std::string_view contents(reinterpret_cast<const char*>(data->data()), data->size());
        if (auto written = writeFileAtomically(*path, contents); !written)
            consoleLog("Mirror write failed: " + written.error().localizedDescription);
    }
    // Reloaded whether or not this document was written, so a kept newer copy is listed too.
    screen_.viewModel->loadICloudFiles();
}

void HomeICloudMirror::didFinishInitializing() {
    // The kit has finished initializing, so a pull to refresh still in progress ends.
    if (screen_.refreshControl) screen_.refreshControl->endRefreshing();
}

void HomeICloudMirror::showICloudUnavailableAlert(bool available) {
    if (!available) {
        auto alert = UIAlertController::alertControllerWithTitle(NSLocalizedString("iCloud not available"),
                                                                 NSLocalizedString("Please sign in iCloud"),
                                                                 UIAlertControllerStyle::alert);
        std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
        // The OK action is added and the alert presented on a later turn of the main queue, and
        // only while the screen is still alive.
        DispatchQueue::main().async([weakSelf, alert] {
            alert->addAction(
                UIAlertAction::actionWithTitle(NSLocalizedString("OK"), UIAlertActionStyle::defaultStyle));
            if (auto self = weakSelf.lock()) self->presentViewController(alert, true);
        });
    }
    // Ended whether or not iCloud is available, so the refresh never keeps spinning after this
    // callback.
    if (screen_.refreshControl) screen_.refreshControl->endRefreshing();
}

void HomeICloudMirror::scheduleICloudReload() {
    ASSERT_MAIN_THREAD();
    if (screen_.refreshControl) screen_.refreshControl->endRefreshing();
    // Any reload still waiting is cancelled before a new item replaces it in reloadWorkItem.
    if (screen_.reloadWorkItem) screen_.reloadWorkItem->cancel();
    std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
    screen_.reloadWorkItem = std::make_shared<DispatchWorkItem>([weakSelf] {
        if (auto self = weakSelf.lock()) self->reloadICloudSection();
    });
    // The closure holds the item, not the screen; the screen is reached only through the item's
    // weak capture.
    DispatchQueue::main().asyncAfter(0.4, [item = screen_.reloadWorkItem] { item->perform(); });
}

void HomeICloudMirror::iCloudDeleteCompleted(const std::optional<Error>& error) {
    if (error) {
        consoleLog("Error deleting document: " + error->localizedDescription);
        return;
    }
    // Only after a successful delete is the kit's file list refreshed; a failure is logged above
    // and the list is left alone.
    ICloud::sharedCloud().updateFiles();
}

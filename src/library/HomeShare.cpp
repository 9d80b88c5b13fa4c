/*
 * Shares one recording from the home screen's row menu. openIn checks that the row is on screen
 * and the file exists, stores a document interaction controller on the screen with the screen as
 * its delegate, and posts shareFiles to the main queue. shareFiles shows a share sheet anchored to
 * the source view on a tablet, or the controller's options menu on other devices.
 */
#include "library/HomeShare.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/UIActivityViewController.h"
#include "shared/Globals.h"

void HomeShare::openIn(const IndexPath& indexPath, const HomeVC::RowFile& rowFile,
                       std::weak_ptr<UIView> sourceView) {
    if (!screen_.tblViewMp3Files->cellForRowAtIndexPath(indexPath)) return;
    const std::string path = rowFile.file->path();
    if (!NSFileManager::defaultManager().fileExistsAtPath(path)) {
        consoleLog("File does not exist");
        return;
    }
    const URL url = URL::fileURLWithPath(path);
    screen_.documentController = UIDocumentInteractionController::interactionControllerWithURL(url);
    screen_.documentController->delegate =
        std::weak_ptr<UIDocumentInteractionControllerDelegate>(screen_.sharedAs<HomeVC>());
    std::weak_ptr<HomeVC> weakSelf = screen_.weakAs<HomeVC>();
    // The source view is held weakly until then, so a view freed meanwhile arrives as null.
    DispatchQueue::main().async([weakSelf, url, sourceView] {
        if (auto home = weakSelf.lock()) home->shareFiles(url, sourceView.lock());
    });
}

void HomeShare::shareFiles(const URL& url, const std::shared_ptr<UIView>& sourceView) {
    ASSERT_MAIN_THREAD();
    if (isPad()) {
        auto sheet = UIActivityViewController::initWithActivityItems({url});
        if (auto popover = sheet->popoverPresentationController()) {
            popover->sourceView = sourceView;
            if (sourceView) popover->sourceRect = sourceView->bounds();
        }
        screen_.presentViewController(sheet, true);
        return;
    }
    // The menu needs the controller openIn stored on the screen; without it nothing is shown.
    if (!screen_.documentController) return;
    // In the source view's superview, or this screen's view when the source is in no window any more.
    auto anchor = sourceView && sourceView->superview() ? sourceView->superview() : sourceView;
    if (!anchor || !anchor->window()) anchor = screen_.view();
    // The menu comes from the source view's frame; with no source view, from an empty rect in the
    // screen's view.
    screen_.documentController->presentOptionsMenuFromRect(sourceView ? sourceView->frame() : CGRectZero,
                                                           anchor, true);
}

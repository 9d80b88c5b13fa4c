#include "library/HomeDocumentPicker.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/DocumentsLayout.h"
#include "shared/LandDownload.h"
#include "shared/SharedUtility.h"
#include "shared/ViewControllerExtensions.h"

void HomeDocumentPicker::downloadToCloud() {
    ASSERT_MAIN_THREAD();
    auto importPicker =
        UIDocumentPickerViewController::initWithDocumentTypes({"public.data"}, UIDocumentPickerMode::import);
    importPicker->delegate = std::weak_ptr<UIDocumentPickerDelegate>(screen_.sharedAs<HomeVC>());
    importPicker->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
    screen_.presentViewController(importPicker, true);
}

void HomeDocumentPicker::didPickDocuments(UIDocumentPickerViewController& controller,
                                          const std::vector<URL>& urls) {
    screen_.importPickedDocument(controller, urls);
    presentNextExportPicker();
}

void HomeDocumentPicker::wasCancelled() {
    presentNextExportPicker();
}

void HomeDocumentPicker::importPickedDocument(UIDocumentPickerViewController& controller,
                                              const std::vector<URL>& urls) {
    ASSERT_MAIN_THREAD();
    if (urls.empty() || controller.documentPickerMode() != UIDocumentPickerMode::import) return;
    const URL& url = urls.front();
    auto data = NSFileManager::defaultManager().contentsAtPath(url.path());
    if (!data) return;
    screen_.saveImportedData(*data, url.lastPathComponent());
}

void HomeDocumentPicker::saveImportedData(const Data& data, const std::string& name) {
    ASSERT_MAIN_THREAD();
    // An import never replaces a recording: a taken name gets a numbered one.
    if (auto saved = landDownloadedData(data, screen_.currentPath, name); !saved) {
        consoleLog("Import failed: " + saved.error().localizedDescription);
        showTopMostAlert("Error", "Could not import " + name + ": " + saved.error().localizedDescription);
    }
    screen_.viewModel->loadLocalFiles();
    if (screen_.currentPath == iCloudFolderPath()) screen_.viewModel->loadICloudFiles();
}

void HomeDocumentPicker::exportToFiles() {
    ASSERT_MAIN_THREAD();
    if (screen_.arrTemp.empty()) return;
    // One picker per recording, in list order; the screen shows one at a time, the next when one closes.
    for (const auto& file : screen_.arrTemp) {
        auto exportPicker = UIDocumentPickerViewController::initWithURL(
            URL::fileURLWithPath(file->url.path()), UIDocumentPickerMode::exportToService);
        exportPicker->delegate = std::weak_ptr<UIDocumentPickerDelegate>(screen_.sharedAs<HomeVC>());
        exportPicker->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
        auto navigation = UINavigationController::initWithRootViewController(exportPicker);
        SharedUtility::setNavigationBar(*navigation);
        pendingExportPickers_.push_back(navigation);
    }
    if (!screen_.presentedViewController()) presentNextExportPicker();
}

void HomeDocumentPicker::presentNextExportPicker() {
    if (pendingExportPickers_.empty()) return;
    auto next = pendingExportPickers_.front();
    pendingExportPickers_.erase(pendingExportPickers_.begin());
    screen_.presentViewController(next, true);
}

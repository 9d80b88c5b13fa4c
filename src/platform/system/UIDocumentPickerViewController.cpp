#include "platform/system/UIDocumentPickerViewController.h"
#include "platform/system/SystemNotice.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafeJoin.h"
#include "platform/foundation/Shared.h"
#include "platform/uikit/UILabel.h"

#include <algorithm>

namespace {

UIDocumentPickerViewController::Chooser& installedChooser() {
    static Shared<UIDocumentPickerViewController::Chooser> chooser;
    return *chooser;
}

} // namespace

void UIDocumentPickerViewController::setChooser(Chooser chooser) {
    installedChooser() = std::move(chooser);
}

std::shared_ptr<UIDocumentPickerViewController>
UIDocumentPickerViewController::initWithDocumentTypes(std::vector<std::string> types,
                                                      UIDocumentPickerMode mode) {
    return std::make_shared<UIDocumentPickerViewController>(mode, std::move(types), std::vector<URL>{});
}

std::shared_ptr<UIDocumentPickerViewController>
UIDocumentPickerViewController::initWithURL(const URL& url, UIDocumentPickerMode mode) {
    return std::make_shared<UIDocumentPickerViewController>(mode, std::vector<std::string>{},
                                                            std::vector<URL>{url});
}

UIDocumentPickerViewController::UIDocumentPickerViewController(UIDocumentPickerMode mode,
                                                               std::vector<std::string> types,
                                                               std::vector<URL> urls)
    : mode_(mode), types_(std::move(types)), urls_(std::move(urls)) {}

std::string UIDocumentPickerViewController::question() const {
    if (mode_ == UIDocumentPickerMode::import) return "Import which file? (a path; nothing cancels)";
    if (mode_ == UIDocumentPickerMode::open) return "Open which item? (a path; nothing cancels)";
    std::string names;
    for (const auto& url : urls_)
        names += (names.empty() ? "" : ", ") + url.lastPathComponent();
    return "Export " + names + " into which folder? (a path; nothing cancels)";
}

void UIDocumentPickerViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(mode_ == UIDocumentPickerMode::import ? "Import"
             : mode_ == UIDocumentPickerMode::open ? "Open"
                                                   : "Export");
    auto label = std::make_shared<UILabel>(view()->bounds());
    label->text = question();
    view()->addSubview(label);
}

void UIDocumentPickerViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (asked_) return;
    asked_ = true;
    // Asked once the presentation has finished, so an answer at once can close the picker.
    std::weak_ptr<UIDocumentPickerViewController> weakSelf = weakAs<UIDocumentPickerViewController>();
    DispatchQueue::main().async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto& chooser = installedChooser();
        if (!chooser) {
            consoleLog("No one to choose a file; the picker is cancelled");
            self->answered({});
            return;
        }
        chooser(self->question(), [weakSelf](std::vector<std::string> paths) {
            if (auto picker = weakSelf.lock()) picker->answered(std::move(paths));
        });
    });
}

void UIDocumentPickerViewController::answered(std::vector<std::string> paths) {
    ASSERT_MAIN_THREAD();
    if (paths.empty()) {
        finish({});
    } else if (mode_ != UIDocumentPickerMode::exportToService) {
        if (!allowsMultipleSelection) paths.resize(1);
        finish(importedURLs(paths));
    } else {
        finish(exportInto(paths.front()));
    }
}

std::vector<URL> UIDocumentPickerViewController::importedURLs(const std::vector<std::string>& paths) const {
    std::vector<URL> urls;
    const auto& fileManager = NSFileManager::defaultManager();
    const bool takesFolders = std::find(types_.begin(), types_.end(), "public.folder") != types_.end();
    for (const auto& path : paths) {
        bool isDirectory = false;
        if (fileManager.fileExistsAtPath(path, isDirectory) && (!isDirectory || takesFolders)) {
            urls.push_back(URL::fileURLWithPath(path, isDirectory));
        } else {
            SystemNotice::post("No file to import at " + path);
        }
    }
    return urls;
}

std::vector<URL> UIDocumentPickerViewController::exportInto(const std::string& folder) const {
    const auto& fileManager = NSFileManager::defaultManager();
    bool isDirectory = false;
    if (!fileManager.fileExistsAtPath(folder, isDirectory) || !isDirectory) {
        SystemNotice::post("Export failed: no folder at " + folder);
        return {};
    }
    std::vector<URL> written;
    for (const auto& url : urls_) {
        const auto destination = safeJoin(folder, url.lastPathComponent());
        if (!destination) {
            SystemNotice::post("Export failed: cannot name " + url.lastPathComponent() + " in " + folder);
            return {};
        }
        if (fileManager.attributesOfItemAtPath(*destination)) {
            SystemNotice::post("Export failed: " + *destination + " exists");
            return {};
        }
        if (auto copied = fileManager.copyItemAtPath(url.path(), *destination); !copied) {
            SystemNotice::post("Export failed: " + copied.error().localizedDescription);
            return {};
        }
        written.push_back(URL::fileURLWithPath(*destination));
    }
    return written;
}

void UIDocumentPickerViewController::finish(std::vector<URL> urls) {
    auto self = sharedAs<UIDocumentPickerViewController>();
    dismissViewControllerAnimated(true, [self, urls = std::move(urls)] {
        auto delegate = self->delegate.lock();
        if (!delegate) return;
        if (urls.empty()) {
            delegate->documentPickerWasCancelled(*self);
        } else {
            delegate->documentPickerDidPickDocumentsAtURLs(*self, urls);
        }
    });
}

#pragma once

#include "platform/foundation/URL.h"
#include "platform/system/UIDocumentPickerDelegate.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class UIDocumentPickerMode { import, open, exportToService };

// The system's file chooser, on a terminal. Once it is on screen it asks through the installed chooser:
// in import mode for the paths of the files to open, in export mode for the folder to write the picker's
// files into. The device installs a chooser that prints the question and takes the next typed line;
// tests install one that answers from a script. No answer (or no chooser) is a cancellation.
//
// Import and open hand the chosen items' URLs to the delegate as they are: existing regular files, and
// folders too when the content types include "public.folder"; only the first unless allowsMultipleSelection.
// A path with nothing to import there is told (SystemNotice: the person sees it) and left out.
// Export copies each file into the chosen folder under its own name and never replaces anything there: a
// taken name, a missing folder or a failed copy is told (SystemNotice) and ends as a cancellation.
// The picker closes itself (with whatever presents it) before the delegate hears of it.
//
// Main thread only; the chooser may answer later, but answers once.
class UIDocumentPickerViewController : public UIViewController {
  public:
    using Answer = std::function<void(std::vector<std::string> paths)>;
    using Chooser = std::function<void(const std::string& question, Answer answer)>;

    static void setChooser(Chooser chooser);

    // Import or open mode, for items of those content types (recorded; every file is offered, folders
    // only for "public.folder").
    static std::shared_ptr<UIDocumentPickerViewController>
    initWithDocumentTypes(std::vector<std::string> types, UIDocumentPickerMode mode);
    // Export mode for one file.
    static std::shared_ptr<UIDocumentPickerViewController> initWithURL(const URL& url,
                                                                       UIDocumentPickerMode mode);

    UIDocumentPickerViewController(UIDocumentPickerMode mode, std::vector<std::string> types,
                                   std::vector<URL> urls);

    UIDocumentPickerMode documentPickerMode() const { return mode_; }
    const std::vector<std::string>& documentTypes() const { return types_; }
    const std::vector<URL>& exportedURLs() const { return urls_; }
    std::weak_ptr<UIDocumentPickerDelegate> delegate;
    // The chooser may name several paths; without this only the first counts.
    bool allowsMultipleSelection = true;
    // Recorded; the question always shows whole names.
    bool shouldShowFileExtensions = false;

    // The question it asks once on screen.
    std::string question() const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

  private:
    void answered(std::vector<std::string> paths);
    std::vector<URL> importedURLs(const std::vector<std::string>& paths) const;
    std::vector<URL> exportInto(const std::string& folder) const;
    void finish(std::vector<URL> urls);

    UIDocumentPickerMode mode_;
    std::vector<std::string> types_;
    std::vector<URL> urls_;
    bool asked_ = false;
};

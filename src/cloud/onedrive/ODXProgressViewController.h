#pragma once

#include "platform/foundation/NSProgress.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

// The progress of one OneDrive transfer: an alert titled with the transfer's name ("Downloading",
// "Uploading!") over the browser, with the file's name as message and a red bar that follows the
// transfer's progress object.
//
// Threads: showProgressWithTitle on the main thread; hideProgress from any thread (its work runs on the
// main queue, after whatever the main queue already holds); the progress may move on any thread, and the
// bar follows on the main queue. Make it with std::make_shared.
class ODXProgressViewController : public std::enable_shared_from_this<ODXProgressViewController> {
  public:
    explicit ODXProgressViewController(std::weak_ptr<UIViewController> parentViewController)
        : parentViewController(std::move(parentViewController)) {}

    // The browser that presents the alert.
    std::weak_ptr<UIViewController> parentViewController;
    // The running transfer's progress, the alert, and the bar inside it; none while nothing is shown.
    std::shared_ptr<NSProgress> progress;
    std::shared_ptr<UIAlertController> progressController;
    std::shared_ptr<UIProgressView> progressView;

    void showProgressWithTitle(const std::string& text, std::shared_ptr<NSProgress> progress,
                               const std::string& name);
    void hideProgress();
    // The observation of the progress's fractionCompleted, on the main thread.
    void observeFractionCompleted(double fraction);

  private:
    NSProgress::ObservationToken observation_;
};

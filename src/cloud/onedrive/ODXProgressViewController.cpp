#include "cloud/onedrive/ODXProgressViewController.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIColor.h"

void ODXProgressViewController::showProgressWithTitle(const std::string& text,
                                                      std::shared_ptr<NSProgress> progress,
                                                      const std::string& name) {
    ASSERT_MAIN_THREAD();
    this->progress = std::move(progress);
    progressController =
        UIAlertController::alertControllerWithTitle(name, text, UIAlertControllerStyle::alert);
    progressView = std::make_shared<UIProgressView>(CGRectMake(10, 70, 250, 2));
    progressView->progressTintColor = UIColor::redColor();
    progressView->setProgress(0);
    progressController->view()->addSubview(progressView);
    if (auto parent = parentViewController.lock()) parent->presentViewController(progressController, true);
    std::weak_ptr<ODXProgressViewController> weakSelf = shared_from_this();
    observation_ = this->progress->addFractionCompletedObserver([weakSelf](double fraction) {
        DispatchQueue::main().async([weakSelf, fraction] {
            if (auto self = weakSelf.lock()) self->observeFractionCompleted(fraction);
        });
    });
}

void ODXProgressViewController::observeFractionCompleted(double fraction) {
    ASSERT_MAIN_THREAD();
    if (progressView) progressView->setProgress(static_cast<float>(fraction), true);
}

void ODXProgressViewController::hideProgress() {
    DispatchQueue::main().async([self = shared_from_this()] {
        if (self->progress) {
            self->progress->removeObserver(self->observation_);
            self->observation_.reset();
            self->progress.reset();
        }
        if (!self->progressController) return;
        self->progressView.reset();
        self->progressController->dismissViewControllerAnimated(true);
        self->progressController.reset();
    });
}

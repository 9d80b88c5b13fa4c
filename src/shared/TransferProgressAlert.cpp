/*
 * Builds and drives a progress popup. showProgressAlert places a bar and a percent label in the
 * alert's view at fixed offsets and keeps both, with the alert, in the object's members.
 * updateProgress writes to those members, and dismiss closes the kept alert. All three assert the
 * main thread, and the members stay set after dismissal until the next show replaces them.
 */
#include "shared/TransferProgressAlert.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr CGFloat progressSideMargin = 20;
// Fixed distance from the top of the alert's view; the message's empty lines leave room for the
// bar here.
constexpr CGFloat barTop = 70;
// The default bar is 2 points high, drawn three times as tall.
constexpr CGFloat progressBarHeight = 2 * 3;
constexpr CGFloat gapUnderBar = 12;
constexpr CGFloat labelHeight = 20;
constexpr CGFloat roundedCorners = 6;
} // namespace

void TransferProgressAlert::showProgressAlert(UIViewController& presenter, const std::string& title,
                                              const std::string& message, std::function<void()> cancel) {
    ASSERT_MAIN_THREAD();
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::alert);
    const CGRect bounds = alert->view()->bounds();

    // The bar spans the alert's width less 20 on each side, and the label below starts at 70 + 6 +
    // 12 = 88.
    auto bar = std::make_shared<UIProgressView>(CGRectMake(
        progressSideMargin, barTop, bounds.size.width - 2 * progressSideMargin, progressBarHeight));
    bar->setProgress(0);
    bar->layer().cornerRadius = roundedCorners;
    bar->clipsToBounds = true;
    bar->accessibilityIdentifier = "progressView";

    auto label = std::make_shared<UILabel>(
        CGRectMake(0, barTop + progressBarHeight + gapUnderBar, bounds.size.width, labelHeight));
    label->textAlignment = NSTextAlignment::center;
    label->font = UIFont::systemFontOfSize(14, UIFontWeightMedium);
    label->text = percentText(0);
    label->accessibilityIdentifier = "progressLabel";

    alert->view()->addSubview(bar);
    alert->view()->addSubview(label);
    // The block is moved into the action's closure, which then owns it; without a block the popup
    // has no button.
    if (cancel) {
        alert->addAction(
            UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel,
                                           [cancel = std::move(cancel)](UIAlertAction&) { cancel(); }));
    }
    progressAlert = alert;
    progressView = bar;
    progressLabel = label;
    presenter.presentViewController(alert, true);
}

void TransferProgressAlert::updateProgress(double fraction) {
    ASSERT_MAIN_THREAD();
    if (progressView) progressView->setProgress(static_cast<float>(fraction), true);
    if (progressLabel) progressLabel->text = percentText(fraction);
}

void TransferProgressAlert::dismiss(std::function<void()> completion) {
    ASSERT_MAIN_THREAD();
    // The alert has a presenting controller only while it is up, so an alert that was never shown
    // or is already gone falls through and the completion runs directly.
    if (progressAlert && progressAlert->presentingViewController()) {
        progressAlert->dismissViewControllerAnimated(true, std::move(completion));
    } else if (completion) {
        completion();
    }
}

std::string TransferProgressAlert::percentText(double fraction) {
    // A progress that overshoots (or a size that was not known) never shows more than the whole.
    const double shown = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // Clamped and then rounded with lround, halves away from zero: 0.125 gives 12.5 and so "13%",
    // 1.4 gives "100%", and NaN gives "0%".
    return std::to_string(std::lround(shown * 100)) + "%";
}

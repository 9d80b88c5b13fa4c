#include "passcode/PasscodeViewController.h"

#include "passcode/PasscodeCoordinator.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIDevice.h"

namespace {
constexpr double evaluationDelaySeconds = 0.1;
constexpr CGFloat dotSize = 14;
constexpr CGFloat dotSpacing = 20;
constexpr CGFloat dotRowWidth = 4 * dotSize + 3 * dotSpacing;

// Adds the view once; later layout passes only move it, so laying out adds nothing.
void place(UIView& parent, const std::shared_ptr<UIView>& child, CGRect frame) {
    if (child->superview().get() != &parent) parent.addSubview(child);
    child->setFrame(frame);
}
} // namespace

PasscodeViewController::PasscodeViewController(PasscodeType type,
                                               std::weak_ptr<PasscodeViewControllerDelegate> delegate)
    : delegate(std::move(delegate)), passcodeType(type) {}

void PasscodeViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    generateView();
}

void PasscodeViewController::viewWillLayoutSubviews() {
    if (lblInstruction) buildLayout();
}

void PasscodeViewController::generateView() {
    ASSERT_MAIN_THREAD();
    auto root = view();
    for (const auto& subview : std::vector(root->subviews()))
        subview->removeFromSuperview();
    backgroundImageView.reset();
    logoImageView.reset();
    passcodeButtonSize = UIDevice::currentDevice().isPad() ? 80 : 65;
    applyBackgroundImageAndLogo();
    createButtons();
    createPasscodeEntryView();
    createNotice();
    buildLayout();
    updateLayoutBasedOnWorkflowStep();
    root->backgroundColor = PasscodeCoordinator::sharedCoordinator()->backgroundColor();
}

void PasscodeViewController::applyBackgroundImageAndLogo() {
    auto coordinator = PasscodeCoordinator::sharedCoordinator();
    if (coordinator->backgroundImage) {
        backgroundImageView = std::make_shared<UIImageView>(coordinator->backgroundImage);
        view()->addSubview(backgroundImageView);
    }
    if (coordinator->logo) {
        logoImageView = std::make_shared<UIImageView>(coordinator->logo);
        logoImageView->accessibilityIdentifier = "passcode.logo";
        view()->addSubview(logoImageView);
    }
}

void PasscodeViewController::createButtons() {
    auto coordinator = PasscodeCoordinator::sharedCoordinator();
    const CGFloat size = passcodeButtonSize;
    passcodeButtons.clear();
    const auto provider = coordinator->buttonStyleProvider();
    const bool oneStyleForAll =
        provider->customStyleExistsForButtonType(PasscodeButtonStyleProvider::allDigits);
    for (unsigned digit = 0; digit < 10; ++digit) {
        const auto style =
            provider->styleForButtonType(oneStyleForAll ? PasscodeButtonStyleProvider::allDigits : digit);
        auto button = std::make_shared<PasscodeCircularButton>(std::to_string(digit),
                                                               CGRectMake(0, 0, size, size), *style);
        button->accessibilityIdentifier = "passcode.digit." + std::to_string(digit);
        button->addTarget(sharedAs<PasscodeViewController>(), &PasscodeViewController::passcodeBtnPressed,
                          "passcodeBtnPressed:", UIControlEventTouchUpInside);
        passcodeButtons.push_back(button);
    }

    btnCancelOrDelete = std::make_shared<UIButton>(UIButtonType::system, CGRectMake(0, 0, size, size));
    btnCancelOrDelete->accessibilityIdentifier = "passcode.cancelOrDelete";
    btnCancelOrDelete->setTitleColor(coordinator->cancelOrDeleteButtonColor(), UIControlStateNormal);
    btnCancelOrDelete->hidden = true;
    btnCancelOrDelete->setTitle("", UIControlStateNormal);
    btnCancelOrDelete->addTarget(sharedAs<PasscodeViewController>(),
                                 &PasscodeViewController::cancelOrDeleteBtnPressed,
                                 "cancelOrDeleteBtnPressed:", UIControlEventTouchUpInside);
    btnCancelOrDelete->titleLabel()->font = coordinator->cancelOrDeleteButtonFont();

    lblInstruction = std::make_shared<UILabel>(CGRectZero);
    lblInstruction->accessibilityIdentifier = "passcode.instruction";
    lblInstruction->textColor = coordinator->instructionsLabelColor();
    lblInstruction->font = coordinator->instructionsLabelFont();
}

void PasscodeViewController::createNotice() {
    lblNotice.reset();
    if (passcodeType != PasscodeType::lock && passcodeType != PasscodeType::verify) return;
    auto coordinator = PasscodeCoordinator::sharedCoordinator();
    const std::string notice = coordinator->lockNotice();
    if (notice.empty()) return;
    lblNotice = std::make_shared<UILabel>(CGRectZero);
    lblNotice->accessibilityIdentifier = "passcode.notice";
    lblNotice->text = notice;
    lblNotice->numberOfLines = 0;
    lblNotice->textAlignment = NSTextAlignment::center;
    lblNotice->textColor = coordinator->instructionsLabelColor();
}

void PasscodeViewController::createPasscodeEntryView() {
    auto coordinator = PasscodeCoordinator::sharedCoordinator();
    passcodeEntryViews.clear();
    for (int index = 0; index < passcodeLength; ++index)
        passcodeEntryViews.push_back(std::make_shared<PasscodeCircularView>(
            CGRectMake(0, 0, dotSize, dotSize), coordinator->passcodeViewLineColor(),
            coordinator->passcodeViewFillColor()));
    passcodeEntryViewsContainerView = std::make_shared<UIView>(CGRectMake(0, 0, dotRowWidth, dotSize));
    passcodeEntryViewsContainerView->accessibilityIdentifier = "passcode.entry";
    passcodeEntered.clear();
    numberOfDigitsEntered = 0;
    describeEntry();
}

void PasscodeViewController::buildLayout() {
    auto root = view();
    const CGFloat size = passcodeButtonSize;
    const CGFloat width = returnWidth();
    const CGFloat height = returnHeight();

    const CGFloat x1 = width / 2 - (3 * size + 40) / 2 + 0.5;
    const CGFloat x2 = x1 + size + 20;
    const CGFloat x3 = x2 + size + 20;
    const CGFloat y1 = UIDevice::currentDevice().isPad() ? height / 2 - 2 * size : height / 2 - size;
    const CGFloat y2 = y1 + size + 10;
    const CGFloat y3 = y2 + size + 10;
    const CGFloat y4 = y3 + size + 10;

    if (backgroundImageView) place(*root, backgroundImageView, CGRect{root->frame().origin, {width, height}});
    if (logoImageView) {
        const CGFloat side = UIDevice::currentDevice().isPad() ? 50 : 40;
        const CGFloat centreY = UIDevice::currentDevice().isPad() ? y1 - 130 : y1 - 120;
        place(*root, logoImageView, CGRectMake(width / 2 - side / 2, centreY - side / 2, side, side));
    }
    const CGPoint keys[10] = {{x2, y4}, {x1, y1}, {x2, y1}, {x3, y1}, {x1, y2},
                              {x2, y2}, {x3, y2}, {x1, y3}, {x2, y3}, {x3, y3}};
    for (int digit : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
        place(*root, passcodeButtons[static_cast<std::size_t>(digit)],
              CGRectMake(keys[digit].x, keys[digit].y, size, size));
    place(*root, btnCancelOrDelete, CGRectMake(x3, y4, size, size));
    lblInstruction->textAlignment = NSTextAlignment::center;
    place(*root, lblInstruction, CGRectMake(width / 2 - 150, y1 - 70 - 10, 300, 20));
    if (lblNotice) place(*root, lblNotice, CGRectMake(width / 2 - 150, y4 + size + 10, 300, 100));

    for (std::size_t index = 0; index < passcodeEntryViews.size(); ++index)
        place(*passcodeEntryViewsContainerView, passcodeEntryViews[index],
              CGRectMake(static_cast<CGFloat>(index) * (dotSize + dotSpacing), 0, dotSize, dotSize));
    place(*root, passcodeEntryViewsContainerView,
          CGRectMake((width - dotRowWidth) / 2, y1 - 40, dotRowWidth, dotSize));
}

void PasscodeViewController::updateLayoutBasedOnWorkflowStep() {
    btnCancelOrDelete->hidden = true;
    const auto text = [](const char* key) { return NSLocalizedString(key); };
    switch (passcodeType) {
    case PasscodeType::lock:
    case PasscodeType::verify:
        lblInstruction->text = text("Enter Passcode");
        break;
    case PasscodeType::setup:
        if (currentWorkflowStep == PasscodeWorkflowStep::reEntry) {
            lblInstruction->text = text("Re-enter your new Passcode");
        } else {
            lblInstruction->text = text("Enter your new Passcode");
            currentWorkflowStep = PasscodeWorkflowStep::firstEntry;
        }
        break;
    case PasscodeType::change:
        if (currentWorkflowStep == PasscodeWorkflowStep::firstEntry)
            lblInstruction->text = text("Enter your old Passcode");
        break;
    }
    enableCancelIfAllowed();
    resetPasscodeEntryView();
}

void PasscodeViewController::enableDelete() {
    btnCancelOrDelete->tag = deleteTag;
    btnCancelOrDelete->setTitle(NSLocalizedString("Delete"), UIControlStateNormal);
    btnCancelOrDelete->hidden = false;
}

void PasscodeViewController::enableCancelIfAllowed() {
    if (passcodeType == PasscodeType::lock) return;
    btnCancelOrDelete->setTitle(NSLocalizedString("Cancel"), UIControlStateNormal);
    btnCancelOrDelete->tag = cancelTag;
    btnCancelOrDelete->hidden = false;
}

void PasscodeViewController::resetPasscodeEntryView() {
    for (const auto& dot : passcodeEntryViews)
        dot->clear();
    passcodeEntered.clear();
    numberOfDigitsEntered = 0;
    describeEntry();
}

void PasscodeViewController::describeEntry() {
    passcodeEntryViewsContainerView->accessibilityLabel =
        std::to_string(numberOfDigitsEntered) + " of " + std::to_string(passcodeLength) + " digits entered";
}

void PasscodeViewController::performErrorWithErrorType(PasscodeErrorType /*type*/) {
    performShake(*passcodeEntryViewsContainerView);
}

void PasscodeViewController::performShake(UIView& view) {
    CAKeyframeAnimation animation;
    animation.keyPath = "position";
    animation.duration = 0.75;
    const CGPoint centre = view.center();
    double amplitude = 30;
    for (int pair = 0; pair < 4 && amplitude > 0.01; ++pair) {
        animation.values.push_back({centre.x - amplitude, centre.y});
        amplitude *= 0.7;
        if (amplitude <= 0.01) break;
        animation.values.push_back({centre.x + amplitude, centre.y});
        amplitude *= 0.7;
    }
    view.layer().addAnimation(std::move(animation), "position");
}

CGFloat PasscodeViewController::returnWidth() {
    return view()->frame().width();
}

CGFloat PasscodeViewController::returnHeight() {
    return view()->frame().height();
}

void PasscodeViewController::passcodeBtnPressed(std::shared_ptr<UIControl> sender) {
    ASSERT_MAIN_THREAD();
    if (numberOfDigitsEntered >= passcodeLength || evaluationPending_) return;
    passcodeEntered += std::to_string(sender->tag);
    passcodeEntryViews[static_cast<std::size_t>(numberOfDigitsEntered)]->fill();
    ++numberOfDigitsEntered;
    describeEntry();
    if (numberOfDigitsEntered == 1) enableDelete();
    if (numberOfDigitsEntered == passcodeLength) evaluatePasscodeEntry(passcodeEntered);
}

void PasscodeViewController::cancelOrDeleteBtnPressed(std::shared_ptr<UIControl> sender) {
    ASSERT_MAIN_THREAD();
    if (sender->tag == cancelTag) {
        cancelPendingEvaluation();
        if (auto receiver = delegate.lock()) receiver->passcodeSetupCancelled();
        return;
    }
    if (sender->tag != deleteTag || passcodeEntered.empty()) return;
    cancelPendingEvaluation();
    passcodeEntryViews[passcodeEntered.size() - 1]->clear();
    --numberOfDigitsEntered;
    passcodeEntered.pop_back();
    describeEntry();
    if (numberOfDigitsEntered == 0) {
        btnCancelOrDelete->hidden = true;
        enableCancelIfAllowed();
    }
}

void PasscodeViewController::cancelPendingEvaluation() {
    evaluationPending_ = false;
    ++evaluationNumber_;
}

void PasscodeViewController::showPasscodeNotSaved() {
    // Says which passcode is in force: the one that opened the lock, or none while the lock is off.
    const char* const message = PasscodeCoordinator::sharedCoordinator()->isPasscodeProtectionOn()
                                    ? "The new passcode could not be stored on this device, so the "
                                      "passcode that opened the lock still does."
                                    : "The passcode could not be stored on this device, so the passcode "
                                      "lock stays off.";
    auto alert = UIAlertController::alertControllerWithTitle(
        NSLocalizedString("Passcode Not Saved"), NSLocalizedString(message), UIAlertControllerStyle::alert);
    std::weak_ptr<PasscodeViewController> weak = sharedAs<PasscodeViewController>();
    alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::cancel, [weak](UIAlertAction&) {
        auto self = weak.lock();
        auto receiver = self ? self->delegate.lock() : nullptr;
        if (receiver) receiver->passcodeSetupCancelled();
    }));
    presentViewController(alert, true);
}

void PasscodeViewController::evaluatePasscodeEntry(const std::string& entry) {
    evaluationPending_ = true;
    std::weak_ptr<PasscodeViewController> weak = sharedAs<PasscodeViewController>();
    DispatchQueue::main().asyncAfter(evaluationDelaySeconds, [weak, entry, number = evaluationNumber_] {
        auto self = weak.lock(); // kept alive while the delegate may let its window go
        if (!self || self->evaluationNumber_ != number) return;
        self->evaluationPending_ = false;
        auto coordinator = PasscodeCoordinator::sharedCoordinator();
        auto receiver = self->delegate.lock();
        const auto startAgain = [&self](PasscodeErrorType error) {
            self->performErrorWithErrorType(error);
            if (error == PasscodeErrorType::reEntryMismatch)
                self->currentWorkflowStep = PasscodeWorkflowStep::reEntryMismatch;
            else
                self->currentWorkflowStep = PasscodeWorkflowStep::firstEntry;
            self->updateLayoutBasedOnWorkflowStep();
        };
        switch (self->passcodeType) {
        case PasscodeType::setup:
            if (self->currentWorkflowStep == PasscodeWorkflowStep::firstEntry) {
                self->currentWorkflowStep = PasscodeWorkflowStep::reEntry;
                self->passcodeFirstEntry = entry;
                self->updateLayoutBasedOnWorkflowStep();
            } else if (self->currentWorkflowStep == PasscodeWorkflowStep::reEntry) {
                if (self->passcodeFirstEntry != entry) {
                    startAgain(PasscodeErrorType::reEntryMismatch);
                } else if (coordinator->setPasscode(entry)) {
                    if (receiver) receiver->didSetupPasscode();
                } else {
                    self->showPasscodeNotSaved();
                }
            }
            break;
        case PasscodeType::lock:
        case PasscodeType::verify:
            if (coordinator->isPasscodeCorrect(entry)) {
                if (receiver) receiver->didVerifyPasscode();
            } else {
                startAgain(PasscodeErrorType::wrongPasscode);
            }
            break;
        case PasscodeType::change:
            if (coordinator->isPasscodeCorrect(entry)) {
                self->passcodeType = PasscodeType::setup;
                self->currentWorkflowStep = PasscodeWorkflowStep::firstEntry;
                self->updateLayoutBasedOnWorkflowStep();
            } else {
                startAgain(PasscodeErrorType::wrongPasscode);
            }
            break;
        }
    });
}

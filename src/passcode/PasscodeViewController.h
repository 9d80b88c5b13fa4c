#pragma once

#include "passcode/PasscodeCircularButton.h"
#include "passcode/PasscodeCircularView.h"
#include "passcode/PasscodeType.h"
#include "passcode/PasscodeViewControllerDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

// Where a flow stands: the first entry (set-up) or the old passcode (change); the re-entry of a new
// passcode; a re-entry that did not match (turned back into firstEntry when the screen shows it).
enum class PasscodeWorkflowStep : unsigned { firstEntry = 0, reEntry = 1, reEntryMismatch = 3 };
// Why the dots shake; both look the same.
enum class PasscodeErrorType : unsigned { wrongPasscode = 0, reEntryMismatch = 1 };

// The full-screen passcode pad the coordinator shows in its lock window: ten round digit buttons, four
// dots that fill as digits are typed, an instruction above them, one button reading "Cancel" (types
// verify, set-up and change, before a digit is typed) or "Delete" (from the first digit on), and the
// coordinator's logo and background image when it has them. One screen runs one flow (PasscodeType) and
// reports the outcome to its delegate, which it holds weakly; it takes its look from the shared
// coordinator each time it is about to appear, and asks it to check and store passcodes.
//
// The fourth digit starts the check 0.1 s later on the main queue; the check uses the four digits as they
// were when the fourth was typed, and no digit is taken until the check has run. A Delete or Cancel while
// the check waits calls it off, so nothing is stored or unlocked after the person took it back. A wrong
// entry shakes the dot row and starts the step again. A new passcode that cannot be stored is said so in
// an alert; its OK ends the flow as a Cancel does, so protection is not turned on without a passcode.
//
// Main thread only.
class PasscodeViewController : public UIViewController {
  public:
    static constexpr int passcodeLength = 4;
    static constexpr int cancelTag = 1;
    static constexpr int deleteTag = 2;

    // initWithPasscodeType:withDelegate:
    PasscodeViewController(PasscodeType type, std::weak_ptr<PasscodeViewControllerDelegate> delegate);

    std::weak_ptr<PasscodeViewControllerDelegate> delegate;
    std::shared_ptr<UILabel> lblInstruction;
    std::shared_ptr<UIButton> btnCancelOrDelete; // its tag: cancelTag or deleteTag
    // Below the keypad of a lock or verify screen, only while the coordinator's lockNotice says why the
    // passcode or the switch cannot be read.
    std::shared_ptr<UILabel> lblNotice;
    std::string passcodeFirstEntry;
    std::string passcodeEntered;
    std::vector<std::shared_ptr<PasscodeCircularView>> passcodeEntryViews;
    std::shared_ptr<UIView> passcodeEntryViewsContainerView;
    std::shared_ptr<UIImageView> backgroundImageView;
    std::shared_ptr<UIImageView> logoImageView;
    std::vector<std::shared_ptr<PasscodeCircularButton>> passcodeButtons; // index = digit
    int numberOfDigitsEntered = 0;
    PasscodeType passcodeType;
    PasscodeWorkflowStep currentWorkflowStep = PasscodeWorkflowStep::firstEntry;
    CGFloat passcodeButtonSize = 0;

    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // Builds every view again: keypad, dots, instruction, images, then the layout and the current step.
    void generateView();
    void applyBackgroundImageAndLogo();
    void createButtons();
    void createPasscodeEntryView();
    void buildLayout();
    void updateLayoutBasedOnWorkflowStep();
    void enableDelete();
    void enableCancelIfAllowed();
    void resetPasscodeEntryView();
    void performErrorWithErrorType(PasscodeErrorType type);
    // A 0.75 s sideways key-frame animation of the view's position, under the key "position".
    void performShake(UIView& view);
    CGFloat returnWidth();
    CGFloat returnHeight();

    // -- actions --
    void passcodeBtnPressed(std::shared_ptr<UIControl> sender);
    void cancelOrDeleteBtnPressed(std::shared_ptr<UIControl> sender);

  private:
    void createNotice();
    void evaluatePasscodeEntry(const std::string& entry);
    void cancelPendingEvaluation();
    void showPasscodeNotSaved();
    // The dot row tells assistive technology (and the device) how many digits are typed.
    void describeEntry();

    bool evaluationPending_ = false;
    // Tells a check that was called off from the one that is due.
    unsigned evaluationNumber_ = 0;
};

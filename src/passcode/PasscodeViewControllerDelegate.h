#pragma once

// What the passcode screen tells the object that runs its flow (the coordinator), on the main thread.
// Every method has a default.
class PasscodeViewControllerDelegate {
  public:
    virtual ~PasscodeViewControllerDelegate() = default;
    // A new passcode was entered twice alike and stored.
    virtual void didSetupPasscode() {}
    // Cancel was tapped.
    virtual void passcodeSetupCancelled() {}
    // The passcode was entered right.
    virtual void didVerifyPasscode() {}
    // A wrong passcode ended the verification; the screen never sends it (a wrong entry starts again).
    virtual void passcodeVerificationFailed() {}
};

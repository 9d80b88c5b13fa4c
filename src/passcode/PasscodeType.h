#pragma once

// The four flows of the passcode screen, by the value the screen and the coordinator pass around.
enum class PasscodeType : unsigned {
    lock = 0,   // unlock the application; no way out
    verify = 1, // the passcode before protection is turned off
    setup = 2,  // a new passcode: enter, then re-enter
    change = 3, // the old passcode, then on as setup
};

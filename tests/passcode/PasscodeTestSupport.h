#pragma once

#include "passcode/PasscodeCoordinator.h"
#include "passcode/PasscodeViewController.h"
#include "support/DataFolderTest.h"
#include "support/ManualTime.h"
#include "support/ScreenDriver.h"

#include <memory>
#include <optional>
#include <string>

// The passcode record in the keychain file at that path as it stands on disk; none when the file is not a
// regular one or holds none.
std::optional<std::string> storedPasscodeRecord(const std::string& keychainPath);

// A fresh passcode coordinator on a manual clock, over a main window with a plain screen, driven through
// the device's touches (which reach the lock window, the front one, while it is shown).
class PasscodeTest : public DataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Taps the digits, then lets the 0.1 s check run.
    void enter(const std::string& digits);
    void tapDigits(const std::string& digits);
    // A new process on the same data folder: the stores read their files again and the application
    // finishes launching.
    void start();
    // Stores the passcode and turns protection on, as a finished set-up does.
    void protectWith(const std::string& passcode);
    // The screen in the lock window while it is shown; none otherwise.
    std::shared_ptr<PasscodeViewController> lockScreen() const;
    std::string instruction() const;
    // What the Cancel/Delete button shows: its title, or "" while it is hidden.
    std::string cancelOrDelete() const;
    // Whether the dot row was shaken since the last call (which forgets the shake).
    bool shook() const;

    ManualTime time;
    std::unique_ptr<ScreenDriver> driver;
    std::shared_ptr<UIViewController> mainScreen;
    std::shared_ptr<PasscodeCoordinator> coordinator;
};

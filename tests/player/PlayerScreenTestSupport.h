#pragma once

#include "platform/uikit/UINavigationController.h"
#include "player/PlayerViewController.h"
#include "shared/File.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/HeardSound.h"
#include "support/ManualTime.h"
#include "support/ScreenDriver.h"

#include <memory>
#include <string>
#include <vector>

// A player screen from the storyboard, pushed over a plain root screen as the home list pushes it, under
// a manual clock, heard through the null output, over a fresh data folder.
class PlayerScreenTest : public DataFolderTest {
  protected:
    void SetUp() override;

    // Opens the player on the files (full paths) at that index.
    std::shared_ptr<PlayerViewController> show(const std::vector<std::string>& paths, std::int64_t index = 0);
    // Runs the main queue until the waveform image has arrived (analysis runs on a global queue).
    testing::AssertionResult waitForWaveform();
    // The width of the played part of the red waveform, as a fraction of the view; -1 without a mask.
    double playedFraction() const;
    std::string text(const std::string& identifier);

    ConsoleCapture console;
    ManualTime time;
    HeardSound heard;
    ScreenDriver driver;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<PlayerViewController> player;
};

#pragma once

#include "platform/uikit/UINavigationController.h"
#include "recording/RecordingVC.h"
#include "recording/ReloadData.h"
#include "recording/TestCaptureSources.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/ManualTime.h"
#include "support/ScreenDriver.h"

#include <memory>
#include <optional>
#include <string>

// Counts the home screen's reloads.
class CountingReloads : public ReloadData {
  public:
    void reloadFiles() override { ++count; }
    int count = 0;
};

// A recording screen from the storyboard, pushed over a plain root screen by the screen driver, over a
// fresh data folder, on the manual clock, recording a ClockedTone: the time the test lets pass is exactly
// what is recorded.
class RecordingScreenTest : public DataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the screen, continuing the recording at that path when one is given; returns once recording
    // has begun (a continued file is read first) or could not begin.
    std::shared_ptr<RecordingVC> open(const std::optional<std::string>& continuing = std::nullopt);
    // The screen from the storyboard, loaded and not shown: a continuation's file is still being read.
    std::shared_ptr<RecordingVC> load(const std::optional<std::string>& continuing = std::nullopt);
    // Taps the record button while paused; returns once recording has begun again (the file is read first).
    testing::AssertionResult tapResuming();
    // Lets the seconds pass on the clock and waits until the microphone has handed out all they hold.
    void record(double seconds);
    // Taps something that pauses or stops capture: the microphone ends once it has caught up, then
    // follows the clock again for the next start.
    testing::AssertionResult tapEndingCapture(const std::string& key);
    // Taps the back button, lets the alert's 0.05 s pass and answers it.
    testing::AssertionResult backAndAnswer(const std::string& button);

    std::string text(const std::string& identifier) const;
    // The screen on top of the navigation controller.
    std::shared_ptr<UIViewController> topScreen() const;

    ManualTime time;
    ClockedTone tone;
    ConsoleCapture console;
    ScreenDriver driver;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<RecordingVC> recording;
    std::shared_ptr<CountingReloads> reloads = std::make_shared<CountingReloads>();
};

// Frames in one MPEG-2 layer III frame.
inline constexpr std::size_t mpegFrame = 576;

// What LAME makes of a stream of n captured frames, in decoded frames: the frames, its 576-frame encoder
// delay, padding to a whole 576-frame MPEG-2 frame, and one more frame from its flush (found with the
// lame command line and FFmpeg).
std::size_t decodedLengthOfStream(std::size_t capturedFrames);

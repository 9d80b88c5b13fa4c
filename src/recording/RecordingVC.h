#pragma once

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "recording/PZAudioManager.h"
#include "recording/RecordingDelegate.h"
#include "recording/RecordingState.h"
#include "recording/RecordingViewModel.h"
#include "recording/ReloadData.h"
#include "recording/TimeRulerView.h"
#include "recording/VQMp3RecordingClient.h"
#include "waveform/WaveformLiveView.h"

#include <memory>
#include <string>

// The screen on which a recording is made. Storyboard "Files", identifier "RecordingVC"
// (RecordingScene.h). The home screen sets isContRecord, contFileName and delegate before showing it; the
// screen starts recording as soon as it has loaded, into a new file or, when continuing, onto the end of
// the chosen recording, and shows the elapsed time, the file name, the live waveform fed from the input
// level, a time ruler that scrolls with the recording, and two rotating rings while it records.
//
// The record button pauses and continues; the stop button saves and closes; the back button pauses and
// asks whether to save, cancel or go on. A save counts the recording ("recordingCount"; a store review
// is asked for at the 3rd, 10th, 25th and 50th), tells the delegate to read the documents folder again
// and closes the screen. Leaving the screen while recording or paused puts everything captured into the
// file and ends capture. A recording that cannot start (no input, a file that cannot be written or
// continued) leaves the state stopped, its file as it was, and says why in an alert. A continued file is
// read off the main thread before recording begins: the screen shows at once, idle, and starts (or says
// why it cannot) when the file is ready. A stop before anything is kept closes the screen keeping nothing.
//
// States (recordingState): idle → recording (at load) ⇄ paused; a save leaves it paused; "Cancel
// Recording" → stopped. Timers, all on the main run loop and holding the screen weakly: the view model's
// 1 s clock, the 0.009 s level meter, the 0.1 s ruler scroll.
//
// Main thread only: actions, timers, alerts and the view model's reports (queued on the main queue).
class RecordingVC : public UIViewController, public RecordingDelegate {
  public:
    RecordingVC();

    // Outlets, wired by the storyboard scene.
    std::shared_ptr<UILabel> lblFileName;
    std::shared_ptr<UIImageView> imgAnimationView;
    std::shared_ptr<UIImageView> circle1;
    std::shared_ptr<UIImageView> circle2;
    std::shared_ptr<UILabel> lblStatus;
    std::shared_ptr<UILabel> lbl_recpause;
    std::shared_ptr<UILabel> lbl_stop;
    std::shared_ptr<WaveformLiveView> waveformView;
    std::shared_ptr<UILabel> timeLabel;
    std::shared_ptr<UIButton> recordButton;
    std::shared_ptr<UIButton> stopButton;
    std::shared_ptr<UIView> rulerView;
    std::shared_ptr<NSLayoutConstraint> recHeightCons;
    std::shared_ptr<NSLayoutConstraint> progressHeightCons;
    std::shared_ptr<NSLayoutConstraint> waveformHeightCons;

    // Made with the screen; the screen is its recording delegate and nothing drives it.
    const std::shared_ptr<PZAudioManager> audioManager;
    VQMp3RecordingClient* recordClient = nullptr;
    std::shared_ptr<NSTimer> mp3WaveMeterTimer;
    CGFloat mp3RunningPeak = 0.001;
    // Seconds recorded up to the last pause.
    double elapsedTime = 0;
    const std::shared_ptr<UIScrollView> rulerScrollView;
    const std::shared_ptr<TimeRulerView> timeRulerView;
    CGFloat pixelsPerSecond;
    // The ruler stands still while true.
    bool isPaused = false;
    // The base of the ruler's position on the main run loop's clock: recorded time = now − startTime.
    TimeInterval startTime;
    std::shared_ptr<NSTimer> scrollTimer;
    const std::shared_ptr<RecordingViewModel> viewModel;
    RecordingState recordingState = RecordingState::idle;
    // The file being recorded (full path).
    std::string fileToRecord;
    // Set by the home screen: continue the recording at contFileName (full path).
    bool isContRecord = false;
    std::string contFileName;
    std::weak_ptr<ReloadData> delegate;

    virtual void startRotation();
    virtual void stopRotation();
    virtual void setupUI();
    virtual void applyIdleWaveformStyle();
    virtual void resetRecordingUI();
    virtual void closeScreen();
    // Closes the screen like closeScreen; no control sends it.
    virtual void disViewController();
    virtual void prepareRecordingFile();
    // The record button: begin, pause or continue, by the state.
    virtual void startRecording(std::shared_ptr<UIControl> sender);
    virtual void beginRecording();
    virtual void applyRecordingWaveformStyle();
    virtual void pauseRecording();
    virtual void resumeRecording();
    // The stop button: pause, save, close.
    virtual void stopRecording(std::shared_ptr<UIControl> sender);
    virtual void handleBack();
    virtual void handleBackTapped();
    virtual void startMeterTimers();
    virtual void stopMeterTimers();
    virtual void countRecordingAndAskForReview();

    void startScrollTimer();
    void updateScroll(NSTimer& timer);
    void cancelRecording();
    // Another application took the sound: capture pauses and the meter stops; the rest of the screen goes
    // on as if recording, and the next tap on the record button pauses.
    void handleInterruptionWithNotification(const NSNotification& notification);

    // -- view controller --
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // -- the audio manager's recording --
    void recordingDidUpdate(PZAudioManager& manager) override;
    void recordingDidFinish(PZAudioManager& manager) override;

  private:
    void bindViewModel();
    // What the engine's start (after it has read the file) does to the screen.
    void recordingBegan(const Result<void>& started);
    void recordingResumed(const Result<void>& started);
    // After a pause or stop: when the segment put frames into the file, the file is there under the name
    // the engine gave it.
    void noteFramesRecorded();
    // Ends capture and undoes the visit's recording (as "Cancel Recording" does); the state is stopped.
    void endVisit();
    // The shared engine reports to this screen: a failure stops the recording with an alert, an input
    // that ends pauses it with the reason in the status label.
    void bindRecordingClient();
    void handleRecordingError(const Error& error);
    void handleInputEnded(const std::string& reason);
    // After a pause: when no frame has reached the file on this visit, the recording never started. A new
    // file goes, a continued one stays as it was, and the alert says why; true then.
    bool abandonWhenNothingWasRecorded(const std::string& reason);
    void meterTick(NSTimer& timer);
    void handleSaveCompleted();
    // Pause, then save with the recording engine's error, then close.
    void saveAndClose();
    void presentContinueRecordingAlert();
    void showRecordButtonAs(const std::string& imageName, const std::string& captionKey);
    TimeInterval now() const;

    NSNotificationCenter::ObserverToken interruptionObserver_;
    // The engine's failure of this segment has been shown (or handed to the save), so it is not shown again.
    bool recordingErrorShown_ = false;
    // Some segment of this visit has put frames into the file.
    bool framesRecorded_ = false;
    // The file to record is being read (a continued one, off the main thread) before recording begins.
    bool preparing_ = false;
};

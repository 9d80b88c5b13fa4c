#include "recording/RecordingVC.h"

#include "platform/audio/AudioSessionNotifications.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/system/SKStoreReviewController.h"
#include "platform/uikit/BindToScreen.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "recording/LiveWaveformLevel.h"
#include "recording/VQQuorvaneWrapper.h"
#include "shared/AlertExtensions.h"
#include "shared/SettingsKeys.h"
#include "shared/UIColorExtensions.h"
#include "shared/ViewControllerExtensions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr TimeInterval meterInterval = 0.009;
constexpr TimeInterval scrollInterval = 0.1;
constexpr TimeInterval alertDelay = 0.05;
constexpr CGFloat rulerHeight = 20;
constexpr CGFloat rulerWidth = 5000;
// The ruler is drawn this far ahead of the recorded time.
constexpr double rulerLead = 5;
// Half a turn a second, for as long as anyone records.
constexpr double rotationDuration = 1000000;
const std::string rotationKey = "rotationAnimation";
const std::string clockAtZero = "00:00:00";

bool isReviewCount(std::int64_t count) {
    return count == 3 || count == 10 || count == 25 || count == 50;
}

UIColor themeColorOr(UIColor fallback) {
    return UIColor::colorNamed("ThemeColor").value_or(fallback);
}

} // namespace

RecordingVC::RecordingVC()
    : audioManager(std::make_shared<PZAudioManager>()), rulerScrollView(std::make_shared<UIScrollView>()),
      timeRulerView(std::make_shared<TimeRulerView>()),
      pixelsPerSecond(UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::phone ? 100
                                                                                                    : 150),
      startTime(RunLoop::main().now()), viewModel(std::make_shared<RecordingViewModel>()) {}

TimeInterval RecordingVC::now() const {
    return RunLoop::main().now();
}

// -- life cycle --

void RecordingVC::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    viewModel->isContRecord = isContRecord;
    viewModel->contFileName = contFileName;
    bindViewModel();
    setupUI();
    applyIdleWaveformStyle();
    resetRecordingUI();
    prepareRecordingFile();
}

void RecordingVC::bindViewModel() {
    // The model reports on the main thread (its clock is a main run loop timer, the iCloud kit completes
    // on the main queue).
    const std::weak_ptr<RecordingVC> weakSelf = weakAs<RecordingVC>();
    viewModel->onElapsedTimeChanged = bindToScreen(
        weakSelf, [](RecordingVC& self, const std::string& text) { self.timeLabel->text = text; });
    viewModel->onFileNameChanged = bindToScreen(
        weakSelf, [](RecordingVC& self, const std::string& name) { self.lblFileName->text = name; });
    viewModel->onSaveCompleted =
        bindToScreen(weakSelf, [](RecordingVC& self) { self.handleSaveCompleted(); });
    viewModel->onError = bindToScreen(weakSelf, [](RecordingVC& self, const std::string& message) {
        presentOkAlert(self.sharedAs<RecordingVC>(), NSLocalizedString("Error"), message, "OK");
    });
}

void RecordingVC::setupUI() {
    setTitle(NSLocalizedString("Quorvane"));
    navigationItem().largeTitleDisplayMode = UINavigationItemLargeTitleDisplayMode::never;
    view()->backgroundColor = initWithHex("dadada");
    timeRulerView->isContRecord = isContRecord;
    audioManager->recordingDelegate = std::weak_ptr<RecordingDelegate>(sharedAs<RecordingVC>());
    recordClient = &VQMp3RecordingClient::sharedClient();
    showRecordButtonAs("rec_normal", "Record");

    recordButton->accessibilityIdentifier = "recording.recordButton";
    stopButton->accessibilityIdentifier = "recording.stopButton";
    timeLabel->accessibilityIdentifier = "recording.timeLabel";
    lblFileName->accessibilityIdentifier = "recording.fileNameLabel";
    lblStatus->accessibilityIdentifier = "recording.statusLabel";
    lbl_recpause->accessibilityIdentifier = "recording.pauseLabel";
    waveformView->accessibilityIdentifier = "recording.waveform";
    timeRulerView->accessibilityIdentifier = "recording.ruler";
    circle1->accessibilityIdentifier = "recording.outerRing";
    circle2->accessibilityIdentifier = "recording.innerRing";
    recordButton->accessibilityTraits = UIAccessibilityTraitButton | UIAccessibilityTraitStartsMediaSession;
    stopButton->accessibilityLabel = NSLocalizedString("Stop recording");
    stopButton->accessibilityTraits = UIAccessibilityTraitButton | UIAccessibilityTraitStartsMediaSession;
    timeLabel->accessibilityTraits |= UIAccessibilityTraitUpdatesFrequently;
    waveformView->isAccessibilityElement = false;
    lbl_recpause->isAccessibilityElement = false;
    lbl_stop->isAccessibilityElement = false;

    const bool pad = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
    recHeightCons->constant = pad ? 110 : 140;
    progressHeightCons->constant = pad ? 60 : 100;
    waveformHeightCons->constant = pad ? 200 : 120;

    if (!interruptionObserver_) {
        interruptionObserver_ = NSNotificationCenter::defaultCenter().addObserver(
            weakAs<RecordingVC>(), &RecordingVC::handleInterruptionWithNotification,
            AVAudioSessionInterruptionNotification);
    }

    auto back = UIBarButtonItem::initWithImage(UIImage::systemImageNamed("chevron.backward"),
                                               UIBarButtonItemStyle::plain, sharedAs<RecordingVC>(),
                                               &RecordingVC::handleBackTapped, "handleBackTapped");
    back->accessibilityLabel = NSLocalizedString("Back");
    navigationItem().setLeftBarButtonItem(back);
}

void RecordingVC::viewWillDisappear(bool animated) {
    ASSERT_MAIN_THREAD();
    UIViewController::viewWillDisappear(animated);
    // Left before recording began (its file still being read): nothing starts, and the file stays as it
    // was.
    if (recordingState == RecordingState::idle && (preparing_ || recordClient->isStarting())) {
        preparing_ = false;
        endVisit();
        return;
    }
    if (recordingState != RecordingState::recording && recordingState != RecordingState::paused) return;
    // What was captured goes into the file before capture ends.
    recordClient->pause();
    recordClient->stop();
    stopMeterTimers();
    viewModel->stopTimer();
}

// -- waveform styles --

void RecordingVC::applyIdleWaveformStyle() {
    const auto& current = waveformView->configuration();
    waveformView->setConfiguration(current.with({
        .backgroundColor = UIColor::clearColor(),
        .style = Waveform::Style::striped({themeColorOr(UIColor::redColor()), 1, 3, CGLineCap::round}),
        .dampening = current.dampening()
                         ? std::optional(current.dampening()->with(
                               {.percentage = 0.5f, .sides = Waveform::Dampening::Sides::right}))
                         : std::nullopt,
    }));
    waveformView->reset();
}

void RecordingVC::applyRecordingWaveformStyle() {
    const auto& current = waveformView->configuration();
    waveformView->setConfiguration(current.with({
        .backgroundColor = UIColor::lightTextColor(),
        .style = Waveform::Style::striped({themeColorOr(UIColor::systemBlueColor()), 1, 3, CGLineCap::round}),
        .dampening = current.dampening()
                         ? std::optional(current.dampening()->with(
                               {.percentage = 0.5f, .sides = Waveform::Dampening::Sides::right}))
                         : std::nullopt,
    }));
}

void RecordingVC::resetRecordingUI() {
    waveformView->setConfiguration(
        waveformView->configuration().with({.backgroundColor = UIColor::clearColor()}));
    timeLabel->text = clockAtZero;
    stopButton->enabled = false;
}

// -- recording --

void RecordingVC::prepareRecordingFile() {
    // A continued file is read off the main thread first (a long one takes a while): the screen shows
    // at once, and recording starts when the file is ready.
    preparing_ = true;
    fileToRecord = isContRecord ? contFileName : "";
    std::weak_ptr<RecordingVC> weakSelf = weakAs<RecordingVC>();
    viewModel->reserveRecordingFile([weakSelf](const std::string& path, double continuedDuration) {
        auto self = weakSelf.lock();
        if (!self || !self->preparing_) return;
        self->preparing_ = false;
        self->fileToRecord = path;
        // Rendered once the ruler is on show, which draws only the seconds in view.
        if (self->isContRecord) self->timeRulerView->duration = continuedDuration;
        self->startRecording(nullptr);
    });
}

void RecordingVC::startRecording(std::shared_ptr<UIControl>) {
    ASSERT_MAIN_THREAD();
    // A start already under way (its file being read) is not started again.
    if (preparing_ || recordClient->isStarting()) return;
    switch (recordingState) {
    case RecordingState::idle:
        beginRecording();
        break;
    case RecordingState::recording:
        pauseRecording();
        break;
    case RecordingState::paused:
        resumeRecording();
        break;
    case RecordingState::stopped:
        break;
    }
}

void RecordingVC::beginRecording() {
    elapsedTime = 0;
    timeLabel->text = clockAtZero;
    waveformView->reset();
    bindRecordingClient();
    // A continuation goes only into the file that was backed up, never into one put at its name since; a
    // new recording only into a file of its own.
    if (const auto continued = isContRecord ? viewModel->continuedFile() : std::nullopt)
        recordClient->continueFile(*continued);
    else if (isContRecord)
        recordClient->continueFileAt(fileToRecord);
    else
        recordClient->setCurrentMp3File(fileToRecord);
    std::weak_ptr<RecordingVC> weakSelf = weakAs<RecordingVC>();
    recordClient->startWhenOpen(
        [weakSelf](Result<void> started) {
            if (auto self = weakSelf.lock()) self->recordingBegan(started);
        },
        isContRecord ? viewModel->continuedLayout() : std::nullopt);
}

void RecordingVC::recordingBegan(const Result<void>& started) {
    if (!started) {
        // Nothing is recorded: a new file was never made, a continued one stays as it was.
        viewModel->fileToRecord = fileToRecord;
        viewModel->discard();
        recordingState = RecordingState::stopped;
        // Refused once shown (a continued file read meanwhile): the screen goes, as one refused at once is
        // never shown.
        closeScreen();
        showTopMostAlert(NSLocalizedString("Error"),
                         "The recording could not start: " + started.error().localizedDescription);
        return;
    }
    // The clock starts with capture, not while the file was being read.
    startTime = now();
    viewModel->startSession(fileToRecord);
    applyRecordingWaveformStyle();
    imgAnimationView->startAnimating();
    startMeterTimers();

    rulerScrollView->setFrame(CGRectMake(0, 0, view()->frame().width(), rulerHeight));
    rulerScrollView->showsHorizontalScrollIndicator = false;
    rulerScrollView->scrollEnabled = false;
    rulerScrollView->backgroundColor = UIColor::clearColor();
    rulerView->addSubview(rulerScrollView);
    timeRulerView->setFrame(CGRectMake(0, 0, rulerWidth, rulerHeight));
    timeRulerView->pixelsPerSecond = pixelsPerSecond;
    rulerScrollView->addSubview(timeRulerView);
    rulerScrollView->contentSize = timeRulerView->frame().size;
    if (isContRecord) timeRulerView->renderTicksIfNeeded();
    startScrollTimer();

    startRotation();
    recordingState = RecordingState::recording;
    showRecordButtonAs("record_pause", "Pause");
    stopButton->enabled = true;
}

void RecordingVC::pauseRecording() {
    recordClient->pause();
    noteFramesRecorded();
    stopMeterTimers();
    viewModel->stopTimer();
    stopRotation();
    // A second pause (the stop button or the back button while paused) keeps the time of the first, so
    // the ruler does not jump ahead by the time spent paused.
    if (!isPaused) {
        isPaused = true;
        elapsedTime = now() - startTime;
    }
    recordingState = RecordingState::paused;
    showRecordButtonAs("rec_normal", "Record");
}

void RecordingVC::resumeRecording() {
    // The path stays set, so the engine appends a further stream to the same file, once it has read it.
    std::weak_ptr<RecordingVC> weakSelf = weakAs<RecordingVC>();
    recordClient->startWhenOpen([weakSelf](Result<void> started) {
        if (auto self = weakSelf.lock()) self->recordingResumed(started);
    });
}

void RecordingVC::recordingResumed(const Result<void>& started) {
    if (!started) {
        showTopMostAlert(NSLocalizedString("Error"),
                         "The recording could not continue: " + started.error().localizedDescription);
        return;
    }
    recordingErrorShown_ = false;
    lblStatus->hidden = true;
    applyRecordingWaveformStyle();
    startMeterTimers();
    viewModel->startTimer();
    startRotation();
    isPaused = false;
    startTime = now() - elapsedTime;
    imgAnimationView->startAnimating();
    recordingState = RecordingState::recording;
    showRecordButtonAs("record_pause", "Pause");
}

void RecordingVC::noteFramesRecorded() {
    if (!recordClient->lastSegmentWroteFrames()) return;
    framesRecorded_ = true;
    if (const auto& file = recordClient->recordedFile()) {
        fileToRecord = file->path();
        viewModel->recordedInto(*file);
    }
}

void RecordingVC::showRecordButtonAs(const std::string& imageName, const std::string& captionKey) {
    recordButton->setImage(UIImage::imageNamed(imageName), UIControlStateNormal);
    lbl_recpause->text = NSLocalizedString(captionKey);
    recordButton->accessibilityLabel = lbl_recpause->text;
}

void RecordingVC::stopRecording(std::shared_ptr<UIControl>) {
    ASSERT_MAIN_THREAD();
    saveAndClose();
}

void RecordingVC::saveAndClose() {
    pauseRecording();
    // Stopped before the first frame: the stop is the user's own, so the screen closes as after a save,
    // keeping nothing (a new file was never made, a continued one stays as it was).
    if (!framesRecorded_) {
        endVisit();
        closeScreen();
        return;
    }
    // An error already shown has left what was recorded up to it, which is saved; any other is the save's.
    const auto recordingError = recordingErrorShown_ ? std::nullopt : recordClient->lastError();
    recordingErrorShown_ = true;
    std::weak_ptr<RecordingVC> weakSelf = weakAs<RecordingVC>();
    viewModel->save(recordingError, [weakSelf] {
        DispatchQueue::main().async([weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            consoleLog("fileName: " + lastPathComponent(self->viewModel->fileToRecord));
            consoleLog("self.viewModel.contFileName: " + self->viewModel->contFileName);
            self->closeScreen();
        });
    });
}

void RecordingVC::handleSaveCompleted() {
    if (scrollTimer) scrollTimer->invalidate();
    stopRotation();
    lblStatus->hidden = true;
    lblStatus->text = NSLocalizedString("MP3 Recording Saved");
    countRecordingAndAskForReview();
    if (auto listener = delegate.lock()) listener->reloadFiles();
}

void RecordingVC::countRecordingAndAskForReview() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    const std::int64_t count = defaults.integerForKey(SettingsKey::recordingCount) + 1;
    defaults.setInteger(count, SettingsKey::recordingCount);
    if (!isReviewCount(count)) return;
    auto window = view()->window();
    if (auto scene = window ? window->windowScene() : nullptr)
        SKStoreReviewController::requestReviewInScene(scene);
}

// -- what the recording engine reports --

void RecordingVC::bindRecordingClient() {
    // The engine may report from inside a pause of this screen: the work waits for the main queue's next
    // turn, holding the screen weakly.
    std::weak_ptr<RecordingVC> weakSelf = weakAs<RecordingVC>();
    recordClient->onError = [weakSelf](const Error& error) {
        DispatchQueue::main().async([weakSelf, error] {
            if (auto self = weakSelf.lock()) self->handleRecordingError(error);
        });
    };
    recordClient->onInputEnded = [weakSelf](const std::string& reason) {
        DispatchQueue::main().async([weakSelf, reason] {
            if (auto self = weakSelf.lock()) self->handleInputEnded(reason);
        });
    };
}

void RecordingVC::handleRecordingError(const Error& error) {
    if (recordingErrorShown_ || recordingState == RecordingState::stopped ||
        recordingState == RecordingState::idle)
        return;
    recordingErrorShown_ = true;
    if (recordingState == RecordingState::recording) pauseRecording();
    if (abandonWhenNothingWasRecorded(error.localizedDescription)) return;
    presentOkAlert(sharedAs<RecordingVC>(), NSLocalizedString("Error"),
                   "The recording stopped: " + error.localizedDescription +
                       ". What was recorded up to then is kept.",
                   "OK");
}

void RecordingVC::handleInputEnded(const std::string& reason) {
    // Capture paused since (a tap, an interruption) had ended that input on purpose.
    if (recordingState != RecordingState::recording || !recordClient->recorder().isRecording()) return;
    pauseRecording();
    if (abandonWhenNothingWasRecorded(reason)) return;
    lblStatus->text = "Recording paused: " + reason;
    lblStatus->hidden = false;
}

bool RecordingVC::abandonWhenNothingWasRecorded(const std::string& reason) {
    if (framesRecorded_) return false;
    endVisit();
    stopButton->enabled = false;
    presentOkAlert(sharedAs<RecordingVC>(), NSLocalizedString("Error"),
                   "The recording could not start: " + reason, "OK");
    return true;
}

// -- back, cancel, close --

void RecordingVC::handleBackTapped() {
    ASSERT_MAIN_THREAD();
    handleBack();
}

void RecordingVC::handleBack() {
    if (recordingState != RecordingState::recording && recordingState != RecordingState::paused) {
        closeScreen();
        return;
    }
    pauseRecording();
    std::weak_ptr<RecordingVC> weakSelf = weakAs<RecordingVC>();
    DispatchQueue::main().asyncAfter(alertDelay, [weakSelf] {
        if (auto self = weakSelf.lock()) self->presentContinueRecordingAlert();
    });
}

void RecordingVC::presentContinueRecordingAlert() {
    auto alert = UIAlertController::alertControllerWithTitle(NSLocalizedString("Continue Recording"),
                                                             std::nullopt, UIAlertControllerStyle::alert);
    std::weak_ptr<RecordingVC> weakSelf = weakAs<RecordingVC>();
    alert->addAction(UIAlertAction::actionWithTitle(
        NSLocalizedString("Save"), UIAlertActionStyle::defaultStyle, [weakSelf](UIAlertAction&) {
            if (auto self = weakSelf.lock()) self->saveAndClose();
        }));
    alert->addAction(UIAlertAction::actionWithTitle(
        NSLocalizedString("Cancel Recording"), UIAlertActionStyle::destructive, [weakSelf](UIAlertAction&) {
            if (auto self = weakSelf.lock()) self->cancelRecording();
        }));
    alert->addAction(
        UIAlertAction::actionWithTitle(NSLocalizedString("Dismiss Alert"), UIAlertActionStyle::cancel));
    presentViewController(alert, true);
}

void RecordingVC::cancelRecording() {
    endVisit();
    closeScreen();
}

void RecordingVC::endVisit() {
    recordClient->stop();
    noteFramesRecorded();
    stopMeterTimers();
    viewModel->stopTimer();
    recordClient->whenNoFileIsRead([model = viewModel] { model->discard(); });
    recordingState = RecordingState::stopped;
}

void RecordingVC::closeScreen() {
    viewModel->stopTimer();
    if (isModal(*this)) {
        dismissViewControllerAnimated(true);
    } else if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void RecordingVC::disViewController() {
    closeScreen();
}

// -- level meter, ruler, rings --

void RecordingVC::startMeterTimers() {
    stopMeterTimers();
    mp3RunningPeak = 0.001;
    mp3WaveMeterTimer = NSTimer::scheduledTimerWithTimeInterval(meterInterval, weakAs<RecordingVC>(),
                                                                &RecordingVC::meterTick, true);
}

void RecordingVC::meterTick(NSTimer&) {
    const auto level = nextLiveWaveformLevel(VQQuorvaneWrapper::shared().getAveragePower(), mp3RunningPeak);
    mp3RunningPeak = level.runningPeak;
    std::weak_ptr<RecordingVC> weakSelf = weakAs<RecordingVC>();
    DispatchQueue::main().async([weakSelf, value = level.value] {
        if (auto self = weakSelf.lock()) self->waveformView->add(value);
    });
}

void RecordingVC::stopMeterTimers() {
    if (mp3WaveMeterTimer) mp3WaveMeterTimer->invalidate();
    mp3WaveMeterTimer.reset();
}

void RecordingVC::startScrollTimer() {
    if (scrollTimer) scrollTimer->invalidate();
    scrollTimer = NSTimer::scheduledTimerWithTimeInterval(scrollInterval, weakAs<RecordingVC>(),
                                                          &RecordingVC::updateScroll, true);
}

void RecordingVC::updateScroll(NSTimer&) {
    if (isPaused) return;
    const double recorded = now() - startTime;
    rulerScrollView->setContentOffset(
        CGPoint{std::max(0.0, recorded * pixelsPerSecond - rulerScrollView->frame().width() / 2), 0});
    const double drawnTo = recorded + rulerLead;
    if (drawnTo * pixelsPerSecond > timeRulerView->frame().width()) {
        CGRect frame = timeRulerView->frame();
        frame.size.width = drawnTo * pixelsPerSecond;
        timeRulerView->setFrame(frame);
        rulerScrollView->contentSize = frame.size;
    }
    // A duration that is not a number (a continued file of unknown length) differs too.
    if (!(std::abs(timeRulerView->duration - drawnTo) < 1)) {
        timeRulerView->duration = drawnTo;
        timeRulerView->renderTicksIfNeeded();
    }
}

void RecordingVC::startRotation() {
    auto rotation = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    rotation.toValue = std::numbers::pi * rotationDuration;
    rotation.duration = rotationDuration;
    circle1->layer().addAnimation(rotation, rotationKey);
    circle2->layer().addAnimation(rotation, rotationKey);
}

void RecordingVC::stopRotation() {
    circle1->layer().removeAnimationForKey(rotationKey);
    circle2->layer().removeAnimationForKey(rotationKey);
}

void RecordingVC::handleInterruptionWithNotification(const NSNotification&) {
    recordClient->pause();
    stopMeterTimers();
}

// -- the audio manager's recording --

void RecordingVC::recordingDidUpdate(PZAudioManager& manager) {
    const float power = manager.recorder ? manager.recorder->averagePowerForChannel(0) : 0;
    waveformView->add(1 - std::pow(10.0f, power / 20));
}

void RecordingVC::recordingDidFinish(PZAudioManager&) {
    timeLabel->text = clockAtZero;
    waveformView->reset();
}

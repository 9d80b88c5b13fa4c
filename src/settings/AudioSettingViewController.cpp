/*
 * Drives the settings screen, a table of eight sections whose reused cells are emptied and rebuilt
 * on each dequeue. The sections hold segmented controls for the recording format, sliders for the
 * skip steps, switches for sync, passcode and accessibility, and rows that open the trash, mail,
 * the store review and web pages. Each control takes its value from the view model, the defaults
 * or the audio settings manager when its cell is built. Most actions write back and synchronize,
 * alerting when that fails. The passcode switch defers to the shared passcode coordinator, whose
 * completions correct the switch and passcodeEnabled; showStoredProtection rereads the stored
 * protection on each appearance and each return to the foreground.
 */
#include "settings/AudioSettingViewController.h"

#include "shared/ViewControllerExtensions.h"

#include "passcode/PasscodeCoordinator.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/SKStoreReviewController.h"
#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIWindowScene.h"
#include "settings/AudioSettingsManager.h"
#include "shared/DocumentsLayout.h"
#include "shared/ServiceConfiguration.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedUtility.h"
#include "shared/TrashScreen.h"
#include "shared/UIColorExtensions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace {

// Hex colours for initWithHex: accent for the switches, sliders and table-built segment controls,
// and layoutAccent for the four outlet segment controls.
constexpr const char* accent = "c8252c";
constexpr const char* layoutAccent = "ea3542";

// One row of the audio-quality section: its title, segment titles, accessibility identifier and
// label, and the action with its selector name.
struct FormatRow {
    const char* title;
    std::vector<std::string> segments;
    const char* identifier;
    const char* label;
    void (AudioSettingViewController::*action)(std::shared_ptr<UIControl>);
    const char* actionName;
};

// Built once on first call. Rows 0 to 3 are bitrate, channel mode, quality and channel count; the
// same order is used by the selected array in fillFormatRow and by heightForRowAtIndexPath's row
// 2.
const std::array<FormatRow, 4>& formatRows() {
    static const std::array<FormatRow, 4> rows = {{
        {"Bitrate/kbps",
         {"128", "160", "192", "224", "256"},
         "settings.bitrateSegment",
         "Bitrate in kbps",
         &AudioSettingViewController::changeBitrate,
         "changeBitrate:"},
        {"Input Channel Mode",
         {"Stereo", "JStereo", "Mono"},
         "settings.channelModeSegment",
         "Input channel mode",
         &AudioSettingViewController::changeInputChannelMode,
         "changeInputChannelMode:"},
        {"MP3 Recording Quality",
         {"Low", "Medium", "High"},
         "settings.qualitySegment",
         "MP3 recording quality",
         &AudioSettingViewController::changeAudioQuality,
         "changeAudioQuality:"},
        {"Number of Input Channels",
         {"One", "Two"},
         "settings.inputChannelSegment",
         "Number of input channels",
         &AudioSettingViewController::changeInputChannel,
         "changeInputChannel:"},
    }};
    return rows;
}

NSUserDefaults& defaults() {
    return NSUserDefaults::standardUserDefaults();
}

// A stored number as a segment index (the number minus first), none when it is outside the segments.
std::optional<int> storedSegment(const char* key, std::int64_t first, int count) {
    const std::int64_t stored = defaults().integerForKey(key);
    if (stored < first || stored - first >= count) return std::nullopt;
    return static_cast<int>(stored - first);
}

// The stored channel count ("One" or "Two"); none when nothing, or a count not offered, is stored.
std::optional<int> storedChannelCountSegment() {
    // changeInputChannel writes the segment index plus one, which this reads back as the same
    // index.
    return storedSegment(SettingsKey::audioInputChannel, 1, 2);
}

// The stored channel mode; a mode not offered shows the first segment, as an unknown bit rate does.
int storedChannelModeSegment() {
    // A stored 2 gives Mono at segment 2, and a stored 5 or -1 shows Stereo at segment 0.
    return storedSegment(SettingsKey::inputChannelMode, 0, 3).value_or(0);
}

// Replaces only the first "%d" of the localized format; a translation without one comes back
// unchanged.
std::string secondsText(int seconds) {
    std::string format = NSLocalizedString("%d seconds");
    if (auto at = format.find("%d"); at != std::string::npos) format.replace(at, 2, std::to_string(seconds));
    return format;
}

// The skip step the player uses, which the slider shows.
int shownSkipStep(const char* key) {
    auto& manager = AudioSettingsManager::shared();
    // Any key other than rewindSong reads the forward step.
    return std::string_view(key) == SettingsKey::rewindSong ? manager.rewindSongSeconds()
                                                            : manager.forwardSongSeconds();
}

// The caller adds the target; the switch carries the accent colour, the state, the identifier and
// the localized label.
std::shared_ptr<UISwitch> accentSwitch(bool on, const std::string& identifier, const std::string& label) {
    auto toggle = std::make_shared<UISwitch>();
    toggle->onTintColor = initWithHex(accent);
    toggle->setOn(on);
    toggle->accessibilityIdentifier = identifier;
    toggle->accessibilityLabel = NSLocalizedString(label);
    return toggle;
}

// Localizes each key and sets it on the segment at the same index; segments beyond the keys keep
// their titles.
void setTitles(UISegmentedControl& control, const std::vector<std::string>& keys) {
    for (std::size_t index = 0; index < keys.size(); ++index)
        control.setTitle(NSLocalizedString(keys[index]), static_cast<int>(index));
}

} // namespace

AudioSettingViewController::AudioSettingViewController() : viewModel(std::make_shared<SettingsViewModel>()) {}

// Outlet selections load before styling, and all four outlet controls are enabled. passcodeEnabled
// is read before the first table load, so the security section starts with the right row count.
// The foreground observer is registered with a weak reference and removed in the destructor.
void AudioSettingViewController::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    setTitle(NSLocalizedString("Settings"));
    view()->backgroundColor = initWithHex("dadada");
    loadSegmentValues();
    for (auto* control : {segmentAudioBitrate.get(), segmentAudioQuality.get(), segmentChannelMode.get(),
                          segmentInputCH.get()})
        control->enabled = true;
    passcodeEnabled = PasscodeCoordinator::sharedCoordinator()->isPasscodeProtectionOn();
    styleSegments();
    tblView->registerClass<UITableViewCell>("cell");
    tblView->accessibilityIdentifier = "settings.tableView";
    foregroundObservation_ = NSNotificationCenter::defaultCenter().addObserver(
        weakAs<AudioSettingViewController>(), &AudioSettingViewController::applicationWillEnterForeground,
        UIApplicationWillEnterForegroundNotification);
}

// Removes the observer only when viewDidLoad registered one.
AudioSettingViewController::~AudioSettingViewController() {
    if (foregroundObservation_) NSNotificationCenter::defaultCenter().removeObserver(foregroundObservation_);
}

// On every appearance the outlet segment titles are localized again and the stored channel count
// is reselected. The bitrate and quality outlets keep what loadSegmentValues set.
void AudioSettingViewController::viewWillAppear(bool animated) {
    ASSERT_MAIN_THREAD();
    UIViewController::viewWillAppear(animated);
    setTitles(*segmentInputCH, {"One", "Two"});
    segmentInputCH->setSelectedSegmentIndex(storedChannelCountSegment().value_or(0));
    setTitles(*segmentAudioQuality, {"Low", "Medium", "High"});
    setTitles(*segmentChannelMode, {"Stereo", "JStereo", "Mono"});
    showStoredProtection();
}

void AudioSettingViewController::showStoredProtection() {
    // The switch may show a flow's end that never came (the background replaced the flow with the lock),
    // or a flow may have ended while another screen was on top: show what is stored.
    passcodeEnabled = PasscodeCoordinator::sharedCoordinator()->isPasscodeProtectionOn();
    // The reload is needed because the security section's row count follows passcodeEnabled.
    tblView->reloadData();
}

void AudioSettingViewController::applicationWillEnterForeground(const NSNotification&) {
    showStoredProtection();
}

void AudioSettingViewController::loadSegmentValues() {
    segmentAudioBitrate->setSelectedSegmentIndex(viewModel->bitRateIndex());
    segmentAudioQuality->setSelectedSegmentIndex(viewModel->qualityIndex());
    segmentChannelMode->setSelectedSegmentIndex(storedChannelModeSegment());
    // With no usable count stored, this outlet shows segment 0, while the table's channel-count
    // row shows no selection (-1).
    segmentInputCH->setSelectedSegmentIndex(storedChannelCountSegment().value_or(0));
}

// Skips any outlet that is not connected.
void AudioSettingViewController::styleSegments() {
    for (auto* control : {segmentAudioBitrate.get(), segmentAudioQuality.get(), segmentChannelMode.get(),
                          segmentInputCH.get()}) {
        if (!control) continue;
        control->selectedSegmentTintColor = initWithHex(layoutAccent);
        control->layer().borderColor = initWithHex(layoutAccent);
        control->layer().borderWidth = 1;
    }
}

// The corner radius is half the current height, so the frame must be set before styling;
// fillFormatRow does this, and a height of 32 gives a radius of 16.
void AudioSettingViewController::styleSegmentedControl(UISegmentedControl& control) {
    control.backgroundColor = UIColor::clearColor();
    control.selectedSegmentTintColor = initWithHex(accent);
    control.layer().cornerRadius = control.frame().height() / 2;
    control.layer().borderWidth = 1;
    control.layer().borderColor = initWithHex(accent);
    control.layer().masksToBounds = true;
}

// -- actions --

void AudioSettingViewController::changeBitrate(std::shared_ptr<UIControl> sender) {
    // The sender must be a segmented control, because the cast is not checked; the same holds for
    // every action below with its control type.
    viewModel->setBitRateIndex(std::static_pointer_cast<UISegmentedControl>(sender)->selectedSegmentIndex());
    reportUnsavedSettings();
}

void AudioSettingViewController::changeAudioQuality(std::shared_ptr<UIControl> sender) {
    viewModel->setQualityIndex(std::static_pointer_cast<UISegmentedControl>(sender)->selectedSegmentIndex());
    reportUnsavedSettings();
}

void AudioSettingViewController::changeInputChannel(std::shared_ptr<UIControl> sender) {
    const int index = std::static_pointer_cast<UISegmentedControl>(sender)->selectedSegmentIndex();
    // Segment 0 means one channel, so the index plus one is stored. A -1 (no selection) stores
    // nothing but still synchronizes.
    if (index != -1) defaults().setInteger(index + 1, SettingsKey::audioInputChannel);
    reportUnsavedSettings();
}

void AudioSettingViewController::changeInputChannelMode(std::shared_ptr<UIControl> sender) {
    // Stores the index as it stands; storedChannelModeSegment shows any value outside 0 to 2 as
    // segment 0.
    defaults().setInteger(std::static_pointer_cast<UISegmentedControl>(sender)->selectedSegmentIndex(),
                          SettingsKey::inputChannelMode);
    reportUnsavedSettings();
}

void AudioSettingViewController::reportUnsavedSettings() {
    // synchronize returning false is the only failure signal. The alert explains that the value
    // lives in memory only until the application ends.
    if (defaults().synchronize()) return;
    showTopMostAlert("Error",
                     "The settings could not be saved (is the disk full?); the change lasts until the "
                     "application ends.");
}

// Stores and synchronizes first, then tells the view model's listener if one is set, and reloads
// the table.
void AudioSettingViewController::updateiCloudSwitch(std::shared_ptr<UIControl> sender) {
    defaults().setBool(std::static_pointer_cast<UISwitch>(sender)->isOn(), SettingsKey::iCloudSync);
    reportUnsavedSettings();
    if (viewModel->onSettingsChanged) viewModel->onSettingsChanged();
    tblView->reloadData();
}

// Turning the switch on starts a new passcode setup, and turning it off disables protection. Each
// completion records the outcome in passcodeEnabled, which decides whether the change-password row
// shows. Because the switch already shows the new position, it is flipped back, animated, only on
// failure. The switch is held weakly since a rebuilt cell may drop it before the flow ends.
void AudioSettingViewController::updateSwitch(std::shared_ptr<UIControl> sender) {
    ASSERT_MAIN_THREAD();
    auto toggle = std::static_pointer_cast<UISwitch>(sender);
    std::weak_ptr<UISwitch> weakToggle = toggle;
    auto coordinator = PasscodeCoordinator::sharedCoordinator();
    if (toggle->isOn()) {
        coordinator->setupNewPasscodeWithCompletion(
            PasscodeCompletion(sharedAs<AudioSettingViewController>(),
                               std::function<void(AudioSettingViewController&, bool)>(
                                   [weakToggle](AudioSettingViewController& screen, bool success) {
                                       screen.passcodeEnabled = success;
                                       if (auto shown = weakToggle.lock(); shown && !success)
                                           shown->setOn(false, true);
                                       screen.tblView->reloadData();
                                   })));
    } else {
        coordinator->disablePasscodeProtectionWithCompletion(
            PasscodeCompletion(sharedAs<AudioSettingViewController>(),
                               std::function<void(AudioSettingViewController&, bool)>(
                                   [weakToggle](AudioSettingViewController& screen, bool success) {
                                       screen.passcodeEnabled = !success;
                                       if (auto shown = weakToggle.lock(); shown && !success)
                                           shown->setOn(true, true);
                                       screen.tblView->reloadData();
                                   })));
    }
}

// Announces the new state to assistive technologies and stores it, without the synchronize or the
// failure alert that the other actions use.
void AudioSettingViewController::accessibilitySwitch(std::shared_ptr<UIControl> sender) {
    const bool on = std::static_pointer_cast<UISwitch>(sender)->isOn();
    UIAccessibilityPostNotification(UIAccessibilityNotification::announcement,
                                    on ? "Push notifications enabled" : "Push notifications disabled");
    defaults().setBool(on, SettingsKey::isAccessibility);
}

// The sender is ignored; the slider and label outlets last set by fillSkipStepRow are used
// instead.
void AudioSettingViewController::rewindSliderChange(std::shared_ptr<UIControl>) {
    storeSkipStep(*sliderRewind, SettingsKey::rewindSong, *lblRewind, "Rewind (");
}

void AudioSettingViewController::forwardSliderChange(std::shared_ptr<UIControl>) {
    storeSkipStep(*sliderForward, SettingsKey::forwardSong, *lblForward, "Forward (");
}

void AudioSettingViewController::storeSkipStep(UISlider& slider, const char* key, UILabel& label,
                                               const std::string& caption) {
    // Rounds to the nearest multiple of 5 before storing, so 23 stores 25 and 22 stores 20. The
    // step is then read back from the manager, and the slider, label and spoken value snap to it.
    defaults().setFloat(std::round(slider.value() / 5) * 5, key);
    const int seconds = shownSkipStep(key);
    slider.setValue(static_cast<float>(seconds));
    label.text = caption + std::to_string(seconds) + " sec)";
    slider.accessibilityValue = secondsText(seconds);
}

// -- list --

int AudioSettingViewController::numberOfSectionsInTableView(UITableView&) {
    // Must match the eight headers in viewForHeaderInSection, which index the same section values.
    return 8;
}

int AudioSettingViewController::numberOfRowsInSection(UITableView&, int section) {
    switch (section) {
    case audioQuality:
        return 4;
    case iCloud:
    case deleted:
    case accessibility:
        return 1;
    case audioSetting:
    case other:
        return 2;
    case security:
        // The change-password row exists only while protection is on.
        return passcodeEnabled ? 2 : 1;
    case support:
        // Four rows, matching the four support keys in cellForRowAtIndexPath and rows 0 to 3 in
        // didSelectRowAtIndexPath.
        return 4;
    default:
        return 0;
    }
}

std::shared_ptr<UITableViewCell>
AudioSettingViewController::cellForRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) {
    // A reused cell keeps what it held before. Its subviews, accessory, image, selection and
    // accessory type are cleared so that a switch or slider from another row cannot show here.
    auto cell = tableView.dequeueReusableCellWithIdentifier("cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "cell");
    const auto content = cell->contentView();
    while (!content->subviews().empty())
        content->subviews().back()->removeFromSuperview();
    cell->accessoryView = nullptr;
    cell->imageView()->image = nullptr;
    cell->selectionStyle = UITableViewCellSelectionStyle::none;
    cell->accessoryType = UITableViewCellAccessoryType::none;
    // The text label lives in the content view and went with it; it comes back blank.
    auto label = cell->textLabel();
    label->text.clear();
    label->font = UIFont::systemFontOfSize(17);
    label->textColor.reset();
    content->addSubview(label);

    const CGFloat width = tableView.frame().width();
    const auto disclosure = [&cell] {
        cell->accessoryType = UITableViewCellAccessoryType::disclosureIndicator;
        cell->selectionStyle = UITableViewCellSelectionStyle::defaultStyle;
    };
    // Each case fills the blank cell for its section; only the deleted, support and other rows
    // become selectable through disclosure.
    switch (indexPath.section) {
    case audioQuality:
        fillFormatRow(*cell, indexPath.row, width);
        break;
    case iCloud: {
        label->text = NSLocalizedString("iCloud Sync");
        auto toggle = accentSwitch(defaults().boolForKey(SettingsKey::iCloudSync), "settings.iCloudSwitch",
                                   "iCloud Sync");
        // The sync switch reports on value change.
        toggle->addTarget(sharedAs<AudioSettingViewController>(),
                          &AudioSettingViewController::updateiCloudSwitch,
                          "updateiCloudSwitch:", UIControlEventValueChanged);
        cell->accessoryView = toggle;
        break;
    }
    case deleted:
        label->text = "Deleted";
        disclosure();
        break;
    case audioSetting:
        fillSkipStepRow(*cell, indexPath.row);
        break;
    case security:
        fillSecurityRow(*cell, indexPath.row);
        break;
    case accessibility: {
        SharedUtility::formatTheFileNameLabel(*label);
        label->text = NSLocalizedString("Accessibility");
        auto toggle = accentSwitch(defaults().boolForKey(SettingsKey::isAccessibility),
                                   "settings.accessibilitySwitch", "Accessibility");
        // Unlike the sync switch, this one reports on touch up inside.
        toggle->addTarget(sharedAs<AudioSettingViewController>(),
                          &AudioSettingViewController::accessibilitySwitch,
                          "accessibilitySwitch:", UIControlEventTouchUpInside);
        cell->accessoryView = toggle;
        break;
    }
    case support: {
        static const std::array<const char*, 4> keys = {"TellAFriend", "RateMe", "MoreApps", "ReportABug"};
        SharedUtility::formatTheFileNameLabel(*label);
        // at throws if the section ever has more rows than the four keys.
        label->text = NSLocalizedString(keys.at(static_cast<std::size_t>(indexPath.row)));
        disclosure();
        break;
    }
    case other:
        SharedUtility::formatTheFileNameLabel(*label);
        label->text = indexPath.row == 0 ? "Privacy Policy" : "Terms And Conditions";
        disclosure();
        break;
    default:
        break;
    }
    cell->selectedBackgroundView = std::make_shared<UIView>();
    return cell;
}

void AudioSettingViewController::fillFormatRow(UITableViewCell& cell, int row, CGFloat width) {
    // at throws for a row outside the four format rows.
    const FormatRow& format = formatRows().at(static_cast<std::size_t>(row));
    // The title sits at y 5 and the control at y 25 (32 high), both inset 15 and 60 narrower than
    // the table.
    auto title = std::make_shared<UILabel>(CGRectMake(15, 5, width - 60, 20));
    SharedUtility::formatDetailFileName(*title);
    title->text = NSLocalizedString(format.title);
    auto control = std::make_shared<UISegmentedControl>(format.segments);
    control->setFrame(CGRectMake(15, 25, width - 60, 32));
    styleSegmentedControl(*control);
    control->accessibilityIdentifier = format.identifier;
    control->accessibilityLabel = NSLocalizedString(format.label);
    // Selections follow the formatRows order, and a channel count not stored shows no segment
    // (-1).
    const std::array<int, 4> selected = {viewModel->bitRateIndex(), storedChannelModeSegment(),
                                         viewModel->qualityIndex(), storedChannelCountSegment().value_or(-1)};
    control->setSelectedSegmentIndex(selected.at(static_cast<std::size_t>(row)));
    control->addTarget(sharedAs<AudioSettingViewController>(), format.action, format.actionName,
                       UIControlEventValueChanged);
    cell.contentView()->addSubview(title);
    cell.contentView()->addSubview(control);
    // The quality row adds a two-line note at y 58, which is why heightForRowAtIndexPath gives it
    // 85 instead of 65.
    if (row == 2) {
        auto note = std::make_shared<UILabel>(CGRectMake(15, 58, width - 60, 30));
        note->numberOfLines = 2;
        SharedUtility::formatDetailFileName(*note);
        note->textColor = UIColor::secondaryLabelColor();
        note->text = "Changing Audio Quality affects recording quality only.";
        cell.contentView()->addSubview(note);
    }
}

void AudioSettingViewController::fillSkipStepRow(UITableViewCell& cell, int row) {
    // Row 0 is rewind and row 1 is forward.
    const bool rewind = row == 0;
    const int seconds = shownSkipStep(rewind ? SettingsKey::rewindSong : SettingsKey::forwardSong);
    auto label = std::make_shared<UILabel>(CGRectMake(15, 10, 200, 25));
    label->text = std::string(rewind ? "Rewind (" : "Forward (") + std::to_string(seconds) + " sec)";
    label->accessibilityIdentifier = rewind ? "settings.rewindLabel" : "settings.forwardLabel";
    cell.contentView()->addSubview(label);

    auto slider = std::make_shared<UISlider>(CGRectMake(0, 0, 150, 23));
    // Slider range in seconds; storeSkipStep rounds within it to multiples of 5.
    slider->minimumValue = 5;
    slider->maximumValue = 60;
    slider->setValue(static_cast<float>(seconds));
    slider->tintColor = initWithHex(accent);
    slider->setThumbImage(UIImage::imageNamed("thumb_active.png"), UIControlStateNormal);
    slider->accessibilityIdentifier = rewind ? "settings.rewindSlider" : "settings.forwardSlider";
    slider->accessibilityLabel = NSLocalizedString(rewind ? "Rewind duration" : "Forward duration");
    slider->accessibilityValue = secondsText(seconds);
    if (rewind) {
        slider->addTarget(sharedAs<AudioSettingViewController>(),
                          &AudioSettingViewController::rewindSliderChange,
                          "rewindSliderChange:", UIControlEventValueChanged);
        // Each build replaces the outlets, so the slider actions always update the controls of the
        // row built last.
        lblRewind = label;
        sliderRewind = slider;
    } else {
        slider->addTarget(sharedAs<AudioSettingViewController>(),
                          &AudioSettingViewController::forwardSliderChange,
                          "forwardSliderChange:", UIControlEventValueChanged);
        lblForward = label;
        sliderForward = slider;
    }
    cell.accessoryView = slider;
}

// Row 1, present only while protection is on, is a selectable change-password row handled in
// didSelectRowAtIndexPath. Row 0 carries the switch, whose position comes from passcodeEnabled.
void AudioSettingViewController::fillSecurityRow(UITableViewCell& cell, int row) {
    auto label = cell.textLabel();
    SharedUtility::formatTheFileNameLabel(*label);
    if (row == 1) {
        label->text = NSLocalizedString("ChangePassword");
        cell.selectionStyle = UITableViewCellSelectionStyle::defaultStyle;
        return;
    }
    label->text = NSLocalizedString("PasscodeLock");
    auto toggle = accentSwitch(passcodeEnabled, "settings.passcodeSwitch", "PasscodeLock");
    toggle->addTarget(sharedAs<AudioSettingViewController>(), &AudioSettingViewController::updateSwitch,
                      "updateSwitch:", UIControlEventTouchUpInside);
    cell.accessoryView = toggle;
}

void AudioSettingViewController::willDisplayCell(UITableView&, UITableViewCell& cell, const IndexPath&) {
    cell.backgroundColor = UIColor::systemGray6Color();
}

std::shared_ptr<UIView> AudioSettingViewController::viewForHeaderInSection(UITableView&, int section) {
    static const std::array<const char*, 8> headers = {"AudioQuality",  "iCloud",   "Deleted",
                                                       "audio_setting", "Security", "Accessibility",
                                                       "Support",       "Other"};
    std::string text;
    // Only the Other header is shown unlocalized. A section outside 0 to other gets an empty
    // label.
    if (section == other)
        text = headers[other];
    else if (section >= 0 && section < other)
        text = NSLocalizedString(headers.at(static_cast<std::size_t>(section)));
    auto container =
        std::make_shared<UIView>(CGRectMake(15, 10, UIScreen::mainScreen().bounds().width() - 30, 25));
    container->backgroundColor = UIColor::clearColor();
    auto label = std::make_shared<UILabel>(container->bounds());
    label->text = text;
    label->font = UIFont::fontWithName("Helvetica-Light", 16);
    label->textAlignment = NSTextAlignment::left;
    container->addSubview(label);
    return container;
}

CGFloat AudioSettingViewController::heightForHeaderInSection(UITableView&, int) {
    return 35;
}

CGFloat AudioSettingViewController::heightForRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    // Every row outside the format section is 44 high.
    if (indexPath.section != audioQuality) return 44;
    return indexPath.row == 2 ? 85 : 65;
}

void AudioSettingViewController::didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    // Deselects first, so a row never stays highlighted after it is handled.
    tableView.deselectRowAtIndexPath(indexPath, true);
    switch (indexPath.section) {
    case deleted:
        openTrash();
        break;
    case security:
        if (indexPath.row == 1) {
            // Whatever the outcome, the completion only reloads the table.
            PasscodeCoordinator::sharedCoordinator()->changePasscodeWithCompletion(PasscodeCompletion(
                sharedAs<AudioSettingViewController>(),
                std::function<void(AudioSettingViewController&, bool)>(
                    [](AudioSettingViewController& screen, bool) { screen.tblView->reloadData(); })));
        }
        break;
    case support:
        if (indexPath.row == 0) {
            tellAFriend();
        } else if (indexPath.row == 1) {
            // Asks for the system review only when the first connected scene is a window scene;
            // otherwise nothing happens.
            const auto scenes = UIApplication::sharedApplication().connectedScenes();
            if (auto scene =
                    scenes.empty() ? nullptr : std::dynamic_pointer_cast<UIWindowScene>(scenes.front()))
                SKStoreReviewController::requestReviewInScene(scene);
        } else if (indexPath.row == 2) {
            ApplicationOpener::open(serviceSetting(ServiceSetting::storeLookupBaseURL) +
                                    "/developer/quorvane");
        } else if (indexPath.row == 3) {
            sendMail("Bug Report From Quorvane", supportAddress, "Issue from Quorvane");
        }
        break;
    case other:
        openAddress(indexPath.row == 0 ? privacyPolicyAddress : termsAddress);
        break;
    default:
        break;
    }
}

void AudioSettingViewController::openTrash() {
    // isDeleted is set before the checks, so it stays set even when the screen cannot be pushed.
    isDeleted = true;
    const std::string trash = deletedFolderPath();
    consoleLog(trash);
    auto screen =
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("HomeVC");
    auto trashScreen = std::dynamic_pointer_cast<TrashScreen>(screen);
    auto navigation = navigationController();
    // Pushes only when the storyboard screen is a TrashScreen and this controller sits in a
    // navigation controller; otherwise it returns quietly.
    if (!trashScreen || !navigation) return;
    trashScreen->showTrashFolder(trash);
    navigation->pushViewController(screen, true);
}

void AudioSettingViewController::openAddress(const std::string& address) {
    // Logs only when the opener reports success; a failure writes nothing.
    if (ApplicationOpener::open(address)) consoleLog("Opened url");
}

void AudioSettingViewController::tellAFriend() {
    // Without a mail account only an alert shows. The composer's delegate is this screen, and
    // mailComposeControllerDidFinishWithResult dismisses it.
    if (!MFMailComposeViewController::canSendMail()) {
        showMailNotConfigured("Please set up an email account in Mail.");
        return;
    }
    auto composer = std::make_shared<MFMailComposeViewController>();
    composer->mailComposeDelegate =
        std::weak_ptr<MFMailComposeViewControllerDelegate>(sharedAs<AudioSettingViewController>());
    composer->setSubject(NSLocalizedString("TellAFriendSubject"));
    composer->setMessageBody(NSLocalizedString("TellAFriendBody"), false);
    composer->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
    presentViewController(composer, true);
}

void AudioSettingViewController::sendMail(const std::string& subject, const std::string& recipient,
                                          const std::string& body) {
    // Works like tellAFriend, but with one recipient and the body sent as HTML.
    if (!MFMailComposeViewController::canSendMail()) {
        showMailNotConfigured("Please set up a Mail account on your device to send email.");
        return;
    }
    auto composer = std::make_shared<MFMailComposeViewController>();
    composer->mailComposeDelegate =
        std::weak_ptr<MFMailComposeViewControllerDelegate>(sharedAs<AudioSettingViewController>());
    composer->setSubject(subject);
    composer->setToRecipients({recipient});
    composer->setMessageBody(body, true);
    composer->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
    presentViewController(composer, true);
}

void AudioSettingViewController::showMailNotConfigured(const std::string& message) {
    // The alert's single OK action only dismisses it.
    auto alert = UIAlertController::alertControllerWithTitle("Mail Not Configured", message,
                                                             UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle));
    presentViewController(alert, true);
}

void AudioSettingViewController::mailComposeControllerDidFinishWithResult(
    MFMailComposeViewController& controller, MFMailComposeResult, const std::optional<Error>&) {
    // Dismisses the composer whatever the result or error.
    controller.dismissViewControllerAnimated(true);
}

/*
 * Drives the settings screen through a screen driver. The screen comes from the "Files" storyboard
 * and is shown in a navigation controller. Segments, sliders, switches and rows are found by their
 * identifiers, and each test checks what a tap or slide stores in the user defaults and what the
 * screen then shows. Encoding checks run a one-second tone through an Mp3Encoder built from the
 * stored settings and read the frames back. Passcode tests use PasscodeTest's coordinator and
 * lock-screen helpers to run set-up, disable and cancel flows, then compare the switch and the
 * security row count with the coordinator's stored state. A FileSizeLimit, or a folder where the
 * settings file belongs, stands for a disk that will not save.
 */
#include "settings/AudioSettingViewController.h"
#include "app/AppDelegate.h"
#include "library/HomeScene.h"
#include "library/HomeVC.h"
#include "passcode/PasscodeTestSupport.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/system/MFMailComposeViewController.h"
#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UISwitch.h"
#include "recording/FileSizeLimit.h"
#include "recording/Mp3Encoder.h"
#include "recording/Mp3Probe.h"
#include "settings/AudioSettingsManager.h"
#include "settings/SettingsScene.h"
#include "shared/DocumentsLayout.h"
#include "shared/SettingsKeys.h"
#include "support/ConsoleCapture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

// The settings screen from its scene, pushed above a plain screen, with a fresh passcode coordinator on
// a manual clock (PasscodeTest).
class SettingsScreenTest : public PasscodeTest {
  protected:
    void SetUp() override {
        PasscodeTest::SetUp();
        // A function-local static, so the settings and home scenes are registered once per process
        // however many tests run.
        static const bool registered = [] {
            registerSettingsScene();
            registerHomeScene();
            return true;
        }();
        (void)registered;
    }

    void show() {
        // The cast is empty if the identifier yields another type, and the ASSERT then ends show()
        // before the driver sees it.
        settings = std::dynamic_pointer_cast<AudioSettingViewController>(
            UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier(
                "AudioSettingViewController"));
        ASSERT_TRUE(settings);
        driver->show(settings, ScreenDriver::Wrapping::navigationController);
    }

    std::shared_ptr<UITableViewCell> row(int section, int index) {
        // Making the table produce the cell puts its controls on screen, where the driver can find
        // them by identifier. IndexPath takes the row first, then the section.
        return driver->readRow(*settings->tblView, IndexPath{index, section});
    }

    int securityRows() {
        // 1 with protection off; 2 once the "Change Passcode" row is added.
        return settings->tblView->numberOfRowsInSection(AudioSettingViewController::security);
    }

    bool passcodeSwitchOn() {
        (void)row(AudioSettingViewController::security, 0);
        auto toggle = driver->find<UISwitch>("settings.passcodeSwitch");
        return toggle && toggle->isOn();
    }

    ConsoleCapture console;
    std::shared_ptr<AudioSettingViewController> settings;
};

// One second of a 440 Hz tone encoded as the next recording segment would be, from the stored settings.
std::string encodeSegment(const std::string& path) {
    // Settings are read from the defaults, as the segments stored them, so each segment choice
    // reaches the encoder. If there is no encoder, the path comes back with nothing written.
    auto encoder = Mp3Encoder::make(Mp3EncoderSettings::fromUserDefaults(defaults()));
    EXPECT_TRUE(encoder);
    if (!encoder) return path;
    // 16,000 samples at 16,000 per second make one second, with a peak of 8,000 out of 32,767.
    std::vector<std::int16_t> tone(16000);
    for (std::size_t index = 0; index < tone.size(); ++index)
        tone[index] =
            static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(index) / 16000));
    std::ofstream file(path, std::ios::binary);
    // encode and then flush, so the frames still held by the encoder are written too. A failed
    // step writes nothing and fails the test.
    for (auto bytes : {(*encoder)->encode(tone), (*encoder)->flush()}) {
        EXPECT_TRUE(bytes);
        if (bytes)
            file.write(reinterpret_cast<const char*>(bytes->data()),
                       static_cast<std::streamsize>(bytes->size()));
    }
    return path;
}

// The channel mode of the first MP3 frame header: 0 stereo, 1 joint stereo, 3 mono.
int channelModeOfFirstFrame(const std::string& path) {
    const auto bytes = fileBytes(path);
    // The first frame sync is 0xFF followed by a byte whose top three bits are set. The mode is
    // the top two bits of the fourth header byte, so 0xC4 gives 3 (mono). The bound keeps at + 3
    // in range, and -1 means no sync was found.
    for (std::size_t at = 0; at + 3 < bytes.size(); ++at) {
        if (bytes[at] == 0xff && (bytes[at + 1] & 0xe0) == 0xe0) return bytes[at + 3] >> 6;
    }
    return -1;
}

TEST_F(SettingsScreenTest, EachFormatSegmentStoresItsValueAndTheNextSegmentIsEncodedWithIt) {
    show();
    struct Case {
        std::string control;
        std::string segment;
        const char* key;
        std::int64_t stored;
    };
    // Each segment title and the integer it stores. The values differ by control: "High" stores 7
    // and "Low" 2, while "Mono" stores 2 and "Stereo" 0.
    const std::vector<Case> cases = {
        {"settings.bitrateSegment", "128", SettingsKey::audioBitRate, 128},
        {"settings.bitrateSegment", "192", SettingsKey::audioBitRate, 192},
        {"settings.qualitySegment", "High", SettingsKey::audioQuality, 7},
        {"settings.qualitySegment", "Low", SettingsKey::audioQuality, 2},
        {"settings.channelModeSegment", "Mono", SettingsKey::inputChannelMode, 2},
        {"settings.channelModeSegment", "Stereo", SettingsKey::inputChannelMode, 0},
        {"settings.inputChannelSegment", "One", SettingsKey::audioInputChannel, 1},
        {"settings.inputChannelSegment", "Two", SettingsKey::audioInputChannel, 2},
    };
    for (const auto& entry : cases) {
        ASSERT_TRUE(driver->type(entry.control, entry.segment)) << entry.control;
        EXPECT_EQ(defaults().integerForKey(entry.key), entry.stored) << entry.control << " " << entry.segment;
    }
    // The last quality chosen was "Low", stored as 2, and the encoder settings turn it into LAME
    // quality 7.
    EXPECT_EQ(Mp3EncoderSettings::fromUserDefaults(defaults()).quality, 7) << "\"Low\" is LAME's 7";

    // 16 kHz MP3 reaches 160 kbit/s at most, so the encoded check uses 128.
    ASSERT_TRUE(driver->type("settings.bitrateSegment", "128"));
    ASSERT_TRUE(driver->type("settings.channelModeSegment", "Stereo"));
    const auto stereo = encodeSegment(documents() + "/stereo.mp3");
    EXPECT_EQ(decodeWithFFmpeg(stereo).channels, 2);
    EXPECT_EQ(channelModeOfFirstFrame(stereo), 0);
    // Every frame must carry the chosen 128 kbit/s; no frame may vary.
    const auto rates = frameBitRates(stereo);
    ASSERT_FALSE(rates.empty());
    EXPECT_TRUE(std::all_of(rates.begin(), rates.end(), [](int rate) { return rate == 128; }));

    ASSERT_TRUE(driver->type("settings.channelModeSegment", "JStereo"));
    // "JStereo" reaches the frame header as mode 1.
    EXPECT_EQ(channelModeOfFirstFrame(encodeSegment(documents() + "/joint.mp3")), 1);

    ASSERT_TRUE(driver->type("settings.channelModeSegment", "Mono"));
    // Mono mode with one input channel: the decoder sees one channel and the header says mode 3.
    ASSERT_TRUE(driver->type("settings.inputChannelSegment", "One"));
    const auto mono = encodeSegment(documents() + "/mono.mp3");
    EXPECT_EQ(decodeWithFFmpeg(mono).channels, 1);
    EXPECT_EQ(channelModeOfFirstFrame(mono), 3);
}

TEST_F(SettingsScreenTest, StoredValuesOutsideTheTablesShowTheFirstSegmentAndStayUntilChosen) {
    // 150 matches no segment. The control shows its first segment, and the stored 150 stays until
    // a segment is tapped.
    defaults().setInteger(150, SettingsKey::audioBitRate);
    show();
    auto bitRate = driver->find<UISegmentedControl>("settings.bitrateSegment");
    ASSERT_TRUE(bitRate);
    EXPECT_EQ(bitRate->selectedSegmentIndex(), 0);
    EXPECT_EQ(defaults().integerForKey(SettingsKey::audioBitRate), 150);
    auto channels = driver->find<UISegmentedControl>("settings.inputChannelSegment");
    ASSERT_TRUE(channels);
    // Nothing is stored for the input channel. The control found on screen selects none, while
    // segmentInputCH selects the segment titled "One".
    EXPECT_EQ(channels->selectedSegmentIndex(), -1) << "no channel count stored";
    EXPECT_EQ(
        settings->segmentInputCH->titleForSegmentAtIndex(settings->segmentInputCH->selectedSegmentIndex()),
        "One");
}

TEST_F(SettingsScreenTest, SkipStepSlidersSnapToFiveSecondSteps) {
    show();
    (void)row(AudioSettingViewController::audioSetting, 0);
    // Nothing stored shows 10 seconds.
    EXPECT_EQ(driver->find<UILabel>("settings.rewindLabel")->text, "Rewind (10 sec)")
        << "nothing stored shows the 10 s the player skips";
    struct Case {
        std::string value;
        float stored;
    };
    // Values snap to the nearest multiple of 5. 27 gives 25, 22.5 rounds up to 25, 61 gives 60 and
    // 7.4 gives 5. The stored value, the slider, the label and the accessibility value all take
    // the snapped number.
    for (const auto& entry : std::vector<Case>{{"27", 25}, {"22.5", 25}, {"61", 60}, {"5", 5}, {"7.4", 5}}) {
        ASSERT_TRUE(driver->slide("settings.rewindSlider", entry.value));
        EXPECT_EQ(defaults().floatForKey(SettingsKey::rewindSong), entry.stored) << entry.value;
        EXPECT_EQ(settings->sliderRewind->value(), entry.stored);
        EXPECT_EQ(settings->lblRewind->text,
                  "Rewind (" + std::to_string(static_cast<int>(entry.stored)) + " sec)");
        EXPECT_EQ(settings->sliderRewind->accessibilityValue,
                  std::to_string(static_cast<int>(entry.stored)) + " seconds");
    }
    ASSERT_TRUE(driver->slide("settings.forwardSlider", "43"));
    EXPECT_EQ(defaults().floatForKey(SettingsKey::forwardSong), 45);
    EXPECT_EQ(settings->lblForward->text, "Forward (45 sec)");
}

TEST_F(SettingsScreenTest, SkipStepsShowTheStepThePlayerUsesWhateverIsStored) {
    struct Case {
        std::optional<double> stored;
        const char* rewind;
        const char* forward;
    };
    // Nothing stored, 2147483648 and -40 all show the player's 10 seconds, while 35 shows as
    // stored. The sliders must equal what AudioSettingsManager reports.
    const Case cases[] = {
        {std::nullopt, "Rewind (10 sec)", "Forward (10 sec)"},
        {2147483648.0, "Rewind (10 sec)", "Forward (10 sec)"},
        {-40, "Rewind (10 sec)", "Forward (10 sec)"},
        {35, "Rewind (35 sec)", "Forward (35 sec)"},
    };
    for (const auto& entry : cases) {
        for (const char* key : {SettingsKey::rewindSong, SettingsKey::forwardSong}) {
            // Both keys are cleared before each case so a value from the previous case cannot
            // remain when this one stores nothing.
            defaults().removeObjectForKey(key);
            if (entry.stored) defaults().setFloat(static_cast<float>(*entry.stored), key);
        }
        show();
        (void)row(AudioSettingViewController::audioSetting, 0);
        (void)row(AudioSettingViewController::audioSetting, 1);
        EXPECT_EQ(settings->lblRewind->text, entry.rewind);
        EXPECT_EQ(settings->lblForward->text, entry.forward);
        EXPECT_EQ(settings->sliderRewind->value(), AudioSettingsManager::shared().rewindSongSeconds());
        EXPECT_EQ(settings->sliderForward->value(), AudioSettingsManager::shared().forwardSongSeconds());
    }
}

TEST_F(SettingsScreenTest, ChannelValuesOutsideTheSegmentsShowTheDefaults) {
    // Values no segment offers. The mode control shows segment 0, the stored value is kept, and
    // the input channel control found on screen selects none while segmentInputCH reports 0.
    defaults().setInteger(std::numeric_limits<std::int64_t>::max(), SettingsKey::inputChannelMode);
    defaults().setInteger(std::int64_t{1} << 40, SettingsKey::audioInputChannel);
    show();
    auto mode = driver->find<UISegmentedControl>("settings.channelModeSegment");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->selectedSegmentIndex(), 0);
    EXPECT_EQ(settings->segmentChannelMode->selectedSegmentIndex(), 0);
    (void)row(AudioSettingViewController::audioQuality, 3);
    auto channels = driver->find<UISegmentedControl>("settings.inputChannelSegment");
    ASSERT_TRUE(channels);
    EXPECT_EQ(channels->selectedSegmentIndex(), -1) << "a count not offered selects none";
    EXPECT_EQ(settings->segmentInputCH->selectedSegmentIndex(), 0);
    EXPECT_EQ(defaults().integerForKey(SettingsKey::inputChannelMode),
              std::numeric_limits<std::int64_t>::max())
        << "kept until a segment is chosen";
}

TEST_F(SettingsScreenTest, TheICloudSwitchStoresItsState) {
    show();
    (void)row(AudioSettingViewController::iCloud, 0);
    // Each tap flips the switch, and the stored flag follows it.
    ASSERT_TRUE(driver->tap("settings.iCloudSwitch"));
    EXPECT_TRUE(defaults().boolForKey(SettingsKey::iCloudSync));
    ASSERT_TRUE(driver->tap("settings.iCloudSwitch"));
    EXPECT_FALSE(defaults().boolForKey(SettingsKey::iCloudSync));
}

// A full disk: the change holds for this run, and an alert says it was not saved.
TEST_F(SettingsScreenTest, ASettingThatCannotBeSavedIsShownInAnAlert) {
    show();
    {
        // Writes larger than 8 bytes fail inside this scope. The choice still holds in memory,
        // reading 1, and the screen shows the not-saved alert.
        FileSizeLimit diskFull(8);
        ASSERT_TRUE(driver->type("settings.inputChannelSegment", "One"));
    }
    EXPECT_EQ(defaults().integerForKey(SettingsKey::audioInputChannel), 1);
    auto alert = driver->alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle, "Error");
    EXPECT_EQ(alert->message,
              "The settings could not be saved (is the disk full?); the change lasts until the "
              "application ends.");
    // The alert is dismissed with its first action. Once the limit is gone, the next choice saves
    // and no alert appears.
    ASSERT_TRUE(driver->tapAlertButton(alert->actions().front()->title));
    ASSERT_TRUE(driver->type("settings.inputChannelSegment", "Two"));
    EXPECT_FALSE(driver->alert()) << "saved again once there is room";
}

TEST_F(SettingsScreenTest, SwitchingThePasscodeOnRunsTheSetUpAndAddsTheChangeRow) {
    show();
    EXPECT_EQ(securityRows(), 1);
    // Switching on starts the set-up flow. The passcode entered twice turns protection on and adds
    // the second security row.
    ASSERT_TRUE(driver->tap("settings.passcodeSwitch"));
    ASSERT_TRUE(lockScreen()) << "the set-up flow shows";
    EXPECT_EQ(instruction(), "Enter your new Passcode");
    enter("2580");
    enter("2580");
    EXPECT_FALSE(lockScreen());
    EXPECT_TRUE(coordinator->isPasscodeProtectionOn());
    EXPECT_TRUE(settings->passcodeEnabled);
    EXPECT_TRUE(passcodeSwitchOn());
    EXPECT_EQ(securityRows(), 2);
    EXPECT_EQ(row(AudioSettingViewController::security, 1)->textLabel()->text, "Change Passcode");
}

TEST_F(SettingsScreenTest, ACancelledSetUpLeavesTheSwitchOffAndOneRow) {
    show();
    ASSERT_TRUE(driver->tap("settings.passcodeSwitch"));
    // Two digits are entered and deleted, then Cancel ends the set-up. Protection, the switch and
    // the row count stay as before.
    enter("12");
    ASSERT_TRUE(driver->tap("Delete"));
    ASSERT_TRUE(driver->tap("Delete"));
    ASSERT_TRUE(driver->tap("Cancel"));
    EXPECT_FALSE(lockScreen());
    EXPECT_FALSE(coordinator->isPasscodeProtectionOn());
    EXPECT_FALSE(settings->passcodeEnabled);
    EXPECT_FALSE(passcodeSwitchOn());
    EXPECT_EQ(securityRows(), 1);
}

TEST_F(SettingsScreenTest, TurningThePasscodeOffAsksForItAndACancelKeepsItOn) {
    protectWith("2580");
    show();
    EXPECT_EQ(securityRows(), 2);
    // Turning off first asks for the passcode. Cancel keeps protection on, and only the right
    // passcode turns it off and removes the row.
    ASSERT_TRUE(driver->tap("settings.passcodeSwitch"));
    ASSERT_TRUE(lockScreen());
    ASSERT_TRUE(driver->tap("Cancel"));
    EXPECT_TRUE(coordinator->isPasscodeProtectionOn());
    EXPECT_TRUE(passcodeSwitchOn());
    EXPECT_EQ(securityRows(), 2);

    ASSERT_TRUE(driver->tap("settings.passcodeSwitch"));
    enter("2580");
    EXPECT_FALSE(coordinator->isPasscodeProtectionOn());
    EXPECT_FALSE(passcodeSwitchOn());
    EXPECT_EQ(securityRows(), 1);
}

TEST_F(SettingsScreenTest, AFlowEndingAfterTheScreenIsGoneDoesNotReachItAndTheSwitchShowsTheStoredState) {
    show();
    ASSERT_TRUE(driver->tap("settings.passcodeSwitch"));
    // The screen is released while the set-up flow still runs. The flow ends without reaching it,
    // and the stored state is still turned on.
    std::weak_ptr<AudioSettingViewController> gone = settings;
    driver->show(std::make_shared<UIViewController>());
    settings.reset();
    EXPECT_TRUE(gone.expired());
    enter("1111");
    enter("1111");
    EXPECT_TRUE(coordinator->isPasscodeProtectionOn());

    show();
    // A new screen reads the switch from what is stored, not from the flow that started on the old
    // one.
    EXPECT_TRUE(passcodeSwitchOn()) << "the new screen reads what is stored";

    // Protection turned off behind the screen's back shows as off when the screen comes back.
    auto pushed = std::make_shared<UIViewController>();
    settings->navigationController()->pushViewController(pushed, false);
    // Protection is turned off while another controller covers the screen. Going back must show it
    // off with one row.
    coordinator->togglePasscodeProtection(false);
    ASSERT_TRUE(driver->back());
    EXPECT_FALSE(passcodeSwitchOn());
    EXPECT_EQ(securityRows(), 1);
}

TEST_F(SettingsScreenTest, ADisableInterruptedByTheBackgroundShowsTheStoredStateWhenTheScreenIsBack) {
    protectWith("2580");
    show();
    ASSERT_TRUE(driver->tap("settings.passcodeSwitch"));
    ASSERT_TRUE(lockScreen());
    // A background trip in the middle of the disable flow brings up the lock screen. Unlocking
    // leaves protection on, and the switch shows it.
    UIApplication::sharedApplication().enterBackground();
    UIApplication::sharedApplication().enterForeground();
    driver->settle();
    ASSERT_TRUE(lockScreen());
    EXPECT_EQ(lockScreen()->passcodeType, PasscodeType::lock);
    enter("2580");
    EXPECT_FALSE(lockScreen());
    EXPECT_TRUE(coordinator->isPasscodeProtectionOn());
    EXPECT_TRUE(settings->passcodeEnabled);
    EXPECT_TRUE(passcodeSwitchOn()) << "protection is on, so the switch shows on";
    EXPECT_EQ(securityRows(), 2);
}

TEST_F(SettingsScreenTest, APasscodeSwitchThatCannotBeSavedIsSaidHereAndShowsWhatIsStored) {
    // A folder where the settings file belongs: the settings cannot be read, so none can be saved.
    const std::string preferences = TestDataFolderEnvironment::home() + "/Preferences.json";
    // A directory where Preferences.json belongs makes the settings unreadable. The reset makes
    // the defaults read that path again.
    std::filesystem::create_directory(preferences);
    NSUserDefaults::resetStandardUserDefaults();
    coordinator->activatePasscodeProtection();
    show();
    ASSERT_TRUE(driver->tap("settings.passcodeSwitch"));
    // Set-up cannot be saved, so the alert says the lock stays as it was. The passcode is removed
    // again, and the next start shows the switch off.
    enter("2580");
    enter("2580");
    EXPECT_FALSE(lockScreen());
    auto alert = driver->alert();
    ASSERT_TRUE(alert) << driver->screenText();
    EXPECT_EQ(alert->alertTitle, "Passcode Lock Not Saved");
    EXPECT_TRUE(alert->message.value_or("").starts_with(
        "The passcode lock could not be turned on, so it stays as it was"))
        << alert->message.value_or("");
    ASSERT_TRUE(driver->tapAlertButton(alert->actions().front()->title));
    EXPECT_FALSE(coordinator->isPasscodeProtectionOn());
    EXPECT_FALSE(passcodeSwitchOn());
    EXPECT_EQ(securityRows(), 1);
    EXPECT_FALSE(coordinator->hasStoredPasscode()) << "the passcode was taken back, as the alert says";
    coordinator->activatePasscodeProtection();
    show();
    EXPECT_FALSE(passcodeSwitchOn()) << "nothing holds the lock at the next start";

    // A passcode kept from an earlier time: unreadable settings count as on; turning it off cannot be saved.
    ASSERT_TRUE(coordinator->setPasscode("2580"));
    coordinator->activatePasscodeProtection();
    show();
    EXPECT_TRUE(passcodeSwitchOn());
    ASSERT_TRUE(driver->tap("settings.passcodeSwitch"));
    enter("2580");
    EXPECT_FALSE(lockScreen());
    alert = driver->alert();
    ASSERT_TRUE(alert) << driver->screenText();
    EXPECT_TRUE(alert->message.value_or("").starts_with("The passcode lock could not be turned off"))
        << alert->message.value_or("");
    ASSERT_TRUE(driver->tapAlertButton(alert->actions().front()->title));
    EXPECT_TRUE(coordinator->isPasscodeProtectionOn());
    EXPECT_TRUE(passcodeSwitchOn());
    EXPECT_EQ(securityRows(), 2);
    EXPECT_TRUE(std::filesystem::is_directory(preferences)) << "left as it is";
}

TEST_F(SettingsScreenTest, TheMailComposersCanBeSentOrLeftByTheirOwnButtons) {
    show();
    // Support row 3 opens the bug-report composer and row 0 the composer for a friend. Each
    // composer's own Send or Cancel button dismisses it, and only Send saves a message.
    ASSERT_TRUE(driver->tapRow(AudioSettingViewController::support, 3));
    auto bugReport =
        std::dynamic_pointer_cast<MFMailComposeViewController>(settings->presentedViewController());
    ASSERT_TRUE(bugReport);
    const std::string shown = driver->screenText();
    EXPECT_NE(shown.find("Send"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Cancel"), std::string::npos) << shown;
    ASSERT_TRUE(driver->tap("mail.sendButton"));
    EXPECT_TRUE(bugReport->savedPath());
    EXPECT_FALSE(settings->presentedViewController()) << "sent, the composer goes";

    ASSERT_TRUE(driver->tapRow(AudioSettingViewController::support, 0));
    auto friendMail =
        std::dynamic_pointer_cast<MFMailComposeViewController>(settings->presentedViewController());
    ASSERT_TRUE(friendMail);
    ASSERT_TRUE(driver->tap("mail.cancelButton"));
    EXPECT_FALSE(friendMail->savedPath());
    EXPECT_FALSE(settings->presentedViewController()) << "cancelled, the composer goes";
}

TEST_F(SettingsScreenTest, TheDeletedRowPushesATrashScreen) {
    show();
    // The Deleted row pushes a HomeVC set to the deleted folder, titled "Deleted", and the console
    // names that folder's path.
    ASSERT_TRUE(driver->tapRow(AudioSettingViewController::deleted, 0));
    auto trash = std::dynamic_pointer_cast<HomeVC>(settings->navigationController()->topViewController());
    ASSERT_TRUE(trash);
    EXPECT_TRUE(trash->isDeletedFolder);
    EXPECT_EQ(trash->currentPath, deletedFolderPath());
    EXPECT_EQ(trash->title(), "Deleted");
    EXPECT_TRUE(settings->isDeleted);
    EXPECT_TRUE(console.contains(deletedFolderPath()));
}

TEST_F(SettingsScreenTest, TheAccessibilitySwitchAnnouncesAndIsAnnouncedAgainAtTheNextStart) {
    show();
    (void)row(AudioSettingViewController::accessibility, 0);
    // The switch stores its state and announces it. AppDelegate's setupccessibility announces the
    // stored state again, as at the next start.
    ASSERT_TRUE(driver->tap("settings.accessibilitySwitch"));
    EXPECT_TRUE(defaults().boolForKey(SettingsKey::isAccessibility));
    EXPECT_EQ(UIApplication::sharedApplication().announcements().back(), "Push notifications enabled");

    AppDelegate().setupccessibility();
    EXPECT_EQ(UIApplication::sharedApplication().announcements().back(), "Push notifications enabled");

    (void)row(AudioSettingViewController::accessibility, 0);
    ASSERT_TRUE(driver->tap("settings.accessibilitySwitch"));
    EXPECT_EQ(UIApplication::sharedApplication().announcements().back(), "Push notifications disabled");
    AppDelegate().setupccessibility();
    EXPECT_EQ(UIApplication::sharedApplication().announcements().back(), "Push notifications disabled");
}

TEST_F(SettingsScreenTest, SupportRowsWriteMailsRequestAReviewAndOpenPages) {
    std::vector<std::string> opened;
    // The printer writes into a local vector, so it is cleared at the end of the test.
    ApplicationOpener::setPrinter([&opened](const std::string& line) { opened.push_back(line); });
    show();

    ASSERT_TRUE(driver->tapRow(AudioSettingViewController::support, 3));
    auto bugReport =
        std::dynamic_pointer_cast<MFMailComposeViewController>(settings->presentedViewController());
    ASSERT_TRUE(bugReport);
    EXPECT_EQ(bugReport->message().subject, "Bug Report From Quorvane");
    EXPECT_EQ(bugReport->message().toRecipients,
              std::vector<std::string>{AudioSettingViewController::supportAddress});
    // Sending through the composer's own method also dismisses it once the driver settles.
    bugReport->sendMail();
    driver->settle();
    ASSERT_TRUE(bugReport->savedPath());
    EXPECT_FALSE(settings->presentedViewController()) << "the composer is dismissed";

    ASSERT_TRUE(driver->tapRow(AudioSettingViewController::support, 0));
    auto friendMail =
        std::dynamic_pointer_cast<MFMailComposeViewController>(settings->presentedViewController());
    ASSERT_TRUE(friendMail);
    friendMail->cancelMail();
    driver->settle();
    EXPECT_FALSE(settings->presentedViewController());

    ASSERT_TRUE(driver->tapRow(AudioSettingViewController::support, 1));
    // Support row 1 asks for a store review and writes that on the console.
    EXPECT_TRUE(console.contains("Store review requested"));

    ASSERT_TRUE(driver->tapRow(AudioSettingViewController::other, 0));
    ASSERT_TRUE(driver->tapRow(AudioSettingViewController::other, 1));
    ASSERT_GE(opened.size(), 2u);
    // Rows 0 and 1 of the "other" section open the privacy policy and then the terms, so they are
    // the last two addresses written.
    EXPECT_EQ(opened[opened.size() - 2],
              std::string("open ") + AudioSettingViewController::privacyPolicyAddress);
    EXPECT_EQ(opened.back(), std::string("open ") + AudioSettingViewController::termsAddress);
    EXPECT_TRUE(console.contains("Opened url"));
    ApplicationOpener::setPrinter({});
}

} // namespace

#pragma once

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/system/MFMailComposeViewController.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "settings/ReloadMainData.h"
#include "settings/SettingsViewModel.h"

#include <memory>
#include <string>

// The settings screen: one list of eight sections whose rows are built in code each time the list asks
// for them: the recording format (bit rate, channel mode, quality, channel count), the iCloud copy, the
// trash, the player's skip steps, the passcode lock, the accessibility announcement, support (tell a
// friend, rate, more applications, report a bug) and two information pages. Every change is stored at
// once; nothing is confirmed or undone. Storyboard "Files", identifier "AudioSettingViewController"
// (SettingsScene.h), which wires the outlets and makes the screen the list's data source and delegate.
//
// The four segmented controls of the scene only mirror the stored values; the ones a person uses are
// built inside the rows. The passcode switch shows passcodeEnabled, read from the coordinator whenever
// the screen comes on screen or the application comes back to the foreground, and following the flows
// in between; a flow that ends after the screen is gone does not reach it. The skip-step rows show the
// steps the player uses (AudioSettingsManager), and stored numbers outside what a row offers show as
// the row's default, never as they are.
//
// Main thread only.
class AudioSettingViewController : public UIViewController,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public MFMailComposeViewControllerDelegate {
  public:
    // Addresses the support and information rows open; the store pages are formed from the store's
    // address (ServiceSetting::storeLookupBaseURL).
    static constexpr const char* privacyPolicyAddress = "https://quorvane.app/privacy";
    static constexpr const char* termsAddress = "https://quorvane.app/terms";
    static constexpr const char* supportAddress = "support@quorvane.app";

    enum Section { audioQuality, iCloud, deleted, audioSetting, security, accessibility, support, other };

    AudioSettingViewController();
    ~AudioSettingViewController() override;

    // Outlets, wired by the storyboard scene.
    std::shared_ptr<UITableView> tblView;
    std::shared_ptr<UISegmentedControl> segmentChannelMode;
    std::shared_ptr<UISegmentedControl> segmentInputCH;
    std::shared_ptr<UISegmentedControl> segmentAudioQuality;
    std::shared_ptr<UISegmentedControl> segmentAudioBitrate;

    // The skip-step rows' label and slider, replaced each time their row is built.
    std::shared_ptr<UILabel> lblRewind;
    std::shared_ptr<UILabel> lblForward;
    std::shared_ptr<UISlider> sliderRewind;
    std::shared_ptr<UISlider> sliderForward;

    const std::shared_ptr<SettingsViewModel> viewModel;
    std::weak_ptr<ReloadMainData> mdelegate;
    // True once the trash was opened from here.
    bool isDeleted = false;
    // The passcode switch's state; the security section shows "ChangePassword" while it is true.
    bool passcodeEnabled = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void loadSegmentValues();
    virtual void styleSegments();
    void styleSegmentedControl(UISegmentedControl& control);

    // -- actions of the controls built in the rows --
    void changeBitrate(std::shared_ptr<UIControl> sender);
    void changeAudioQuality(std::shared_ptr<UIControl> sender);
    void changeInputChannel(std::shared_ptr<UIControl> sender);
    void changeInputChannelMode(std::shared_ptr<UIControl> sender);
    void updateiCloudSwitch(std::shared_ptr<UIControl> sender);
    void updateSwitch(std::shared_ptr<UIControl> sender);
    void accessibilitySwitch(std::shared_ptr<UIControl> sender);
    void rewindSliderChange(std::shared_ptr<UIControl> sender);
    void forwardSliderChange(std::shared_ptr<UIControl> sender);

    // The bug-report mail: a composer for the one recipient, or the "Mail Not Configured" alert.
    void sendMail(const std::string& subject, const std::string& recipient, const std::string& body);

    // -- list --
    int numberOfSectionsInTableView(UITableView&) override;
    int numberOfRowsInSection(UITableView&, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                           const IndexPath& indexPath) override;
    void willDisplayCell(UITableView&, UITableViewCell& cell, const IndexPath&) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, int section) override;
    CGFloat heightForHeaderInSection(UITableView&, int section) override;
    CGFloat heightForRowAtIndexPath(UITableView&, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;

    void mailComposeControllerDidFinishWithResult(MFMailComposeViewController& controller,
                                                  MFMailComposeResult result,
                                                  const std::optional<Error>& error) override;

  private:
    void showStoredProtection();
    void applicationWillEnterForeground(const NSNotification&);
    // A change the settings store could not write to the disk is told in an alert.
    void reportUnsavedSettings();
    void fillFormatRow(UITableViewCell& cell, int row, CGFloat width);
    void fillSkipStepRow(UITableViewCell& cell, int row);
    void fillSecurityRow(UITableViewCell& cell, int row);
    void openTrash();
    void tellAFriend();
    void openAddress(const std::string& address);
    void showMailNotConfigured(const std::string& message);
    // Snaps the slider to 5 s steps, stores the step under the key and shows it in the row.
    void storeSkipStep(UISlider& slider, const char* key, UILabel& label, const std::string& caption);

    NSNotificationCenter::ObserverToken foregroundObservation_;
};

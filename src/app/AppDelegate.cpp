#include "app/AppDelegate.h"

#include "app/SharedAppDelegate.h"
#include "cloud/drive/GoogleDriveConfiguration.h"
#include "cloud/dropbox/DropboxAppConfiguration.h"
#include "cloud/sugarsync/SSHttpFetcher.h"
#include "cloud/sugarsync/SugarSyncClient.h"
#include "passcode/PasscodeButtonStyleProvider.h"
#include "passcode/PasscodeCoordinator.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ICloud.h"
#include "platform/kits/dropbox/DBClientsManager.h"
#include "platform/kits/google/GIDSignIn.h"
#include "platform/system/AppEvents.h"
#include "platform/system/AppEventsApplicationDelegate.h"
#include "platform/system/AppEventsSettings.h"
#include "platform/system/AppLinkUtility.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "settings/FirstLaunchDefaults.h"
#include "shared/CloudUtility.h"
#include "shared/DocumentsLayout.h"
#include "shared/ServiceConfiguration.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedUtility.h"
#include "shared/SignInNotSavedAlert.h"

bool AppDelegate::didFinishLaunchingWithOptions(UIApplication& application, const nlohmann::json& options) {
    ASSERT_MAIN_THREAD();
    setUpCloudDrives();
    arrDeletedItem.clear();

    AppEventsApplicationDelegate::sharedInstance().didFinishLaunchingWithOptions(options);
    AppEventsSettings::sharedSettings().setAutoLogAppEventsEnabled(true);
    AppEventsSettings::sharedSettings().setAdvertiserIDCollectionEnabled(true);
    AppLinkUtility::fetchDeferredAppLink([](std::optional<URL> link, std::optional<Error>) {
        if (link) UIApplication::sharedApplication().openURL(*link);
    });

    window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    auto home = UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("HomeVC");
    auto navigation = home ? UINavigationController::initWithRootViewController(home) : nullptr;
    if (navigation) navigation->setNavigationBarHidden(false);

    PasscodeCoordinator::sharedCoordinator()->activatePasscodeProtection();
    setPasscodeStyle();

    window_->backgroundColor = SharedUtility::getColor("dadada");
    window_->setRootViewController(navigation);
    window_->makeKeyAndVisible();

    setupccessibility();
    setUserDefaults();
    application.idleTimerDisabled = true;
    createSpecialFolders();
    return true;
}

void AppDelegate::createSpecialFolders() {
    auto& files = NSFileManager::defaultManager();
    for (const std::string& folder : {iCloudFolderPath(), deletedFolderPath()}) {
        // Anything of that name counts as there, a plain file or a dangling link too.
        if (files.attributesOfItemAtPath(folder)) continue;
        (void)files.createDirectoryAtPath(folder, false);
    }
}

void AppDelegate::setUpCloudDrives() {
    intialSetUpForDropBox();
    intialSetUpForGoogleDrive();
    sugarSyncClient = SugarSyncClient::createWithApplicationId(
        serviceSetting(ServiceSetting::sugarSyncApplicationID),
        serviceSetting(ServiceSetting::sugarSyncAccessKeyID),
        serviceSetting(ServiceSetting::sugarSyncPrivateAccessKey), sugarSyncUserAgent);
    // Every SugarSync exchange fills the one progress display.
    SSHttpFetcher::setProgressReceiver([weak = weak_from_this()](float fraction) {
        if (auto self = weak.lock()) self->setProgressOfFileOperation(fraction);
    });
}

void AppDelegate::intialSetUpForDropBox() {
    DBClientsManager::setupWithAppKey(dropboxAppConfiguration());
}

void AppDelegate::intialSetUpForGoogleDrive() {
    GIDSignIn::sharedInstance().configuration = googleSignInConfiguration();
    GIDSignIn::sharedInstance().restorePreviousSignInWithCompletion({});
}

void AppDelegate::setPasscodeStyle() {
    const UIColor red = SharedUtility::getColor("c8252c");
    const UIColor light = UIColor::colorWithRed(0.961, 0.957, 0.969, 1);
    auto style = std::make_shared<PasscodeButtonStyle>();
    style->lineColor = red;
    style->titleColor = red;
    style->fillColor = UIColor::clearColor();
    style->selectedFillColor = red;
    style->selectedLineColor = light;
    style->selectedTitleColor = light;
    style->titleFont = UIFont::fontWithName("Avenir-Book", 35);
    auto provider = std::make_shared<PasscodeButtonStyleProvider>();
    provider->addStyle(style, PasscodeButtonStyleProvider::allDigits);

    auto coordinator = PasscodeCoordinator::sharedCoordinator();
    coordinator->setButtonStyleProvider(provider);
    coordinator->setInstructionsLabelFont(UIFont::fontWithName("Avenir-Book", 20));
    coordinator->setCancelOrDeleteButtonFont(UIFont::fontWithName("Avenir-Book", 15));
    coordinator->setBackgroundColor(light);
    coordinator->logo = UIImage::imageNamed("recorder_normal");
    coordinator->setInstructionsLabelColor(red);
    coordinator->setCancelOrDeleteButtonColor(UIColor::systemRedColor());
    coordinator->setPasscodeViewFillColor(red);
    coordinator->setPasscodeViewLineColor(red);
}

void AppDelegate::setupccessibility() {
    const bool enabled = NSUserDefaults::standardUserDefaults().boolForKey(SettingsKey::isAccessibility);
    UIAccessibilityPostNotification(UIAccessibilityNotification::announcement,
                                    enabled ? "Push notifications enabled" : "Push notifications disabled");
}

void AppDelegate::logFacebookEvent(const std::string& name) {
    AppEvents::shared().logEvent(name);
}

// -- life cycle and opened URLs --

void AppDelegate::applicationDidEnterBackground(UIApplication&) {
    NSNotificationCenter::defaultCenter().postNotificationName("background");
}

void AppDelegate::applicationWillEnterForeground(UIApplication&) {
    NSNotificationCenter::defaultCenter().postNotificationName("foreground");
}

void AppDelegate::applicationDidBecomeActive(UIApplication&) {
    logFacebookEvent("app_activated");
}

bool AppDelegate::openURL(UIApplication&, const URL& url, const nlohmann::json& options) {
    ASSERT_MAIN_THREAD();
    if (url.isFileURL()) return true;
    // Whatever the authorization's end, the Dropbox road asks the kit for its client when it is opened next.
    if (DBClientsManager::handleRedirectURL(url, [](const DBOAuthResult& result) {
            switch (result.kind) {
            case DBOAuthResult::Kind::success:
                consoleLog("Dropbox: signed in");
                break;
            case DBOAuthResult::Kind::cancel:
                consoleLog("Dropbox: the authorization was cancelled");
                break;
            case DBOAuthResult::Kind::error:
                consoleLog("Dropbox: " + result.errorDescription);
                alertIfSignInNotSaved("Dropbox", result.signInSaved);
                break;
            }
        }))
        return true;
    return AppEventsApplicationDelegate::sharedInstance().openURL(url, options);
}

// -- the progress display --

void AppDelegate::replaceDisplay(std::shared_ptr<ProgressHUD> hud) {
    if (hud_ && hud_->isShown()) hud_->hideAnimated(false);
    hud_ = std::move(hud);
    window_->addSubview(hud_);
    hud_->showAnimated(true);
}

void AppDelegate::showHud() {
    DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || !self->window_) return;
        auto hud = std::make_shared<ProgressHUD>(self->window_->bounds());
        hud->backgroundColor = UIColor::blackColor().colorWithAlphaComponent(0.5);
        self->replaceDisplay(std::move(hud));
    });
}

void AppDelegate::hidehud() {
    DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && self->hud_ && self->hud_->isShown()) self->hud_->hideAnimated(true);
    });
}

void AppDelegate::setUpProgressViewWithTitle(const std::string& title, const std::string& subTitle) {
    DispatchQueue::main().async([weak = weak_from_this(), title, subTitle] {
        auto self = weak.lock();
        if (!self || !self->window_) return;
        // Over the root screen's area; laid on the window so that it stays above every screen.
        auto root = self->window_->rootViewController();
        auto hud = std::make_shared<ProgressHUD>(root ? root->view()->frame() : self->window_->bounds());
        hud->setMode(ProgressHUDMode::determinate);
        hud->label()->text = title;
        hud->detailsLabel()->text = subTitle;
        hud->setProgress(0);
        self->replaceDisplay(std::move(hud));
    });
}

void AppDelegate::setProgressOfFileOperation(float fraction) {
    DispatchQueue::main().async([weak = weak_from_this(), fraction] {
        auto self = weak.lock();
        if (self && self->hud_) self->hud_->setProgress(fraction);
    });
}

void AppDelegate::removeProgressview() {
    hidehud();
}

// -- other services --

void AppDelegate::savetoIcloudFile(const std::string& name, Data data) {
    ICloud::sharedCloud().saveAndCloseDocumentWithName(name, std::move(data));
}

std::string AppDelegate::getTheFormatDate(Date date) const {
    NSDateFormatter formatter;
    formatter.dateStyle = DateFormatterStyle::mediumStyle;
    formatter.timeStyle = DateFormatterStyle::none;
    return "Modified: " + formatter.stringFromDate(date);
}

// -- members kept for older screens --

void AppDelegate::showProgressViewWithText(const std::string& text) {
    DispatchQueue::main().async([weak = weak_from_this(), text] {
        auto self = weak.lock();
        if (!self || !self->window_) return;
        auto root = self->window_->rootViewController();
        auto hud = std::make_shared<ProgressHUD>(root ? root->view()->frame() : self->window_->bounds());
        hud->backgroundView()->style = ProgressHUDBackgroundStyle::solidColor;
        hud->backgroundView()->color = UIColor::blackColor().colorWithAlphaComponent(0.3);
        hud->label()->text = text;
        self->replaceDisplay(std::move(hud));
    });
}

void AppDelegate::hideCustomProgressView() {
    hidehud();
}

std::shared_ptr<AppDelegate> AppDelegate::initAppDelegate() {
    return sharedAppDelegate();
}

std::int64_t AppDelegate::getTheNumberOfFilesInFolder(const std::string& path) {
    auto entries = NSFileManager::defaultManager().contentsOfDirectoryAtPath(path);
    return entries ? static_cast<std::int64_t>(entries->size()) : 0;
}

double AppDelegate::getFileSize(const std::string& path) {
    auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path);
    if (!attributes) return 0;
    FileDate = attributes->modificationDate;
    return static_cast<double>(attributes->size.value_or(0)) / 1048576.0;
}

std::shared_ptr<UIImage> AppDelegate::getTheImage(const std::string& extension) {
    return CloudUtility::getTheImage(extension);
}

void AppDelegate::formatTheFileNameLabel(UILabel& label) {
    CloudUtility::formatTheFileNameLabel(label);
}

void AppDelegate::formatDetailFileName(UILabel& label) {
    label.backgroundColor = UIColor::clearColor();
    label.font = UIFont::fontWithName("Helvetica", 12);
    label.textColor = CloudUtility::getColor("626262");
}

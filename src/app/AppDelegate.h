#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "platform/system/ProgressHUD.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "shared/AppServices.h"
#include "shared/File.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class SugarSyncClient;

// The application's delegate: it starts the application and answers the life-cycle and open-URL calls,
// and it is the small service object the screens share (they reach it as AppServices, through appServices()).
//
// Start-up (didFinishLaunchingWithOptions), in this order: the cloud kits (Dropbox set up with its key,
// the Google sign-in restored with its outcome ignored, the shared SugarSync client made); an empty
// arrDeletedItem; the app-events kit (launch, automatic logging and advertiser-id collection on, a deferred
// app link opened through the application); the main window with the home screen ("Files"/"HomeVC", which
// must be registered) in a navigation controller with its bar shown; the passcode lock activated and
// styled; the window in "dadada", key and visible; the start-up announcement; the first-launch settings;
// the idle timer off; the folders "ICloud" and "Deleted" in the documents folder when missing. The
// finished-launching notification that UIApplication posts afterwards may raise the passcode lock.
//
// Life cycle: entering the background posts "background" and coming back "foreground" (nothing observes
// either; the passcode lock observes the application's own notifications); becoming active logs the app
// event "app_activated". Opened URLs: a file URL is accepted and ignored; any other goes to the Dropbox
// kit's redirect handler and, when that does not claim it, to the app-events kit, whose answer is returned.
//
// Threads: the life-cycle and open-URL entries, window(), arrDeletedItem, strFullPath and sugarSyncClient
// belong to the main thread. The progress services may be called from any thread: each queues its work on
// the main queue and returns at once, so the work of successive calls runs in the order of the calls.
// savetoIcloudFile and getTheFormatDate run on the caller's thread.
class AppDelegate : public UIApplicationDelegate,
                    public AppServices,
                    public std::enable_shared_from_this<AppDelegate> {
  public:
    static constexpr const char* sugarSyncUserAgent = "Jakarta Commons-HttpClient/3.1";

    // -- the application's calls --
    bool didFinishLaunchingWithOptions(UIApplication& application, const nlohmann::json& options) override;
    void applicationDidEnterBackground(UIApplication& application) override;
    void applicationWillEnterForeground(UIApplication& application) override;
    void applicationDidBecomeActive(UIApplication& application) override;
    bool openURL(UIApplication& application, const URL& url, const nlohmann::json& options) override;
    std::shared_ptr<UIWindow> window() const override { return window_; }

    // -- what the screens share (main thread) --
    // The recordings moved to the trash since start-up: the home screen appends each one it deletes and
    // removes (by identity) each one it restores. Not kept across starts.
    std::vector<std::shared_ptr<File>> arrDeletedItem;
    // The local folder last handed to a cloud screen; nothing reads it.
    std::string strFullPath;
    void setStrFullPath(const std::string& path) override { strFullPath = path; }
    // Made at start-up; every SugarSync screen takes it from here.
    std::shared_ptr<SugarSyncClient> sugarSyncClient;
    std::shared_ptr<SugarSyncClient> sharedSugarSyncClient() const override { return sugarSyncClient; }
    std::vector<std::shared_ptr<File>>& deletedItems() override { return arrDeletedItem; }

    // -- the one progress display, over the window (any thread) --
    // Shows a busy display over the whole window, dimmed; a display already up is taken down first, so
    // that one display is up and the next hidehud removes it.
    void showHud() override;
    // Hides the display; nothing when none is up.
    void hidehud() override;
    // Shows a display with a bar at 0, the title as its label and the subtitle under it (replacing one up).
    void setUpProgressViewWithTitle(const std::string& title, const std::string& subTitle) override;
    // Nothing: callers send it right after setUpProgressViewWithTitle.
    void showDownloadProgressinView() override {}
    // The bar's fraction, 0 to 1; goes nowhere while no display was ever shown.
    void setProgressOfFileOperation(float fraction) override;
    // As hidehud.
    void removeProgressview() override;
    // The display last shown, up or not; none before the first (main thread).
    const std::shared_ptr<ProgressHUD>& hud() const { return hud_; }

    // -- other services (any thread) --
    // Saves the bytes as the iCloud document of that name (replacing one); a failure is not reported.
    void savetoIcloudFile(const std::string& name, Data data) override;
    // "Modified: " and the date in the medium date style, without the time.
    std::string getTheFormatDate(Date date) const override;

    // -- start-up steps, called by didFinishLaunchingWithOptions (main thread) --
    void setUpCloudDrives();
    void intialSetUpForDropBox();
    void intialSetUpForGoogleDrive();
    void setPasscodeStyle();
    void setupccessibility();
    void logFacebookEvent(const std::string& name);

    // -- members kept for older screens; nothing of the application calls them --
    // The modification date the last getFileSize found; none before.
    std::optional<Date> FileDate;
    std::shared_ptr<UINavigationController> navController;
    bool isContinue = false;
    std::int64_t PasteFile = 0;
    nlohmann::json data;
    // A busy display over the root screen's area, dimmed black at 0.3, with the text as its label (any
    // thread).
    void showProgressViewWithText(const std::string& text);
    // As hidehud (any thread).
    void hideCustomProgressView();
    // The application's delegate (as sharedAppDelegate).
    static std::shared_ptr<AppDelegate> initAppDelegate();
    // The number of entries of the folder; 0 when it cannot be read.
    static std::int64_t getTheNumberOfFilesInFolder(const std::string& path);
    // The size in megabytes with a fraction; when the attributes read, FileDate takes their modification
    // date. 0, FileDate as it was, when they do not.
    double getFileSize(const std::string& path);
    // The cloud rows' icon of the extension.
    static std::shared_ptr<UIImage> getTheImage(const std::string& extension);
    // Clear, one line, shrinks to fit, "555555", "HelveticaNeue" 18.
    static void formatTheFileNameLabel(UILabel& label);
    // Clear, "626262", "Helvetica" 12.
    static void formatDetailFileName(UILabel& label);

  private:
    // On the main queue: takes down the display that is up, then shows hud over the window.
    void replaceDisplay(std::shared_ptr<ProgressHUD> hud);
    void createSpecialFolders();

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<ProgressHUD> hud_;
};

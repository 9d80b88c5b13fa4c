#pragma once

#include "platform/foundation/URL.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIWindowScene.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

class UIAlertView;
class UIWindow;

enum class UIApplicationState { active, inactive, background };

inline const std::string UIApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline const std::string UIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline const std::string UIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline const std::string UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline const std::string UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline const std::string UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
// The address that opens this application's page of the system settings.
inline const std::string UIApplicationOpenSettingsURLString = "app-settings:";

// The one application object: its delegate, state, windows, URL opening, idle timer and VoiceOver
// announcements. Main thread only.
//
// Life cycle, as the device drives it: launch() (finished launching, then active), then any number of
// enterBackground() / enterForeground() pairs, then terminate(). Each step calls the delegate first and
// then posts the matching notification on the default centre.
class UIApplication {
  public:
    static UIApplication& sharedApplication();

    std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
    UIApplicationState applicationState() const { return state_; }

    void launch(std::shared_ptr<UIApplicationDelegate> delegate,
                const nlohmann::json& options = nlohmann::json::object());
    void enterBackground();
    void enterForeground();
    void terminate();

    // An address handed to the application from outside (a sign-in callback): the delegate's openURL.
    bool deliverOpenURL(const URL& url, const nlohmann::json& options = nlohmann::json::object());

    // -- windows --
    std::vector<std::shared_ptr<UIWindow>> windows() const; // shown windows, lowest level first
    // Every window ever shown that still exists, hidden ones too.
    std::vector<std::shared_ptr<UIWindow>> registeredWindows() const;
    std::shared_ptr<UIWindow> keyWindow() const;
    std::vector<std::shared_ptr<UIScene>> connectedScenes() const { return {scene_}; }
    void registerWindow(const std::shared_ptr<UIWindow>& window);
    void setKeyWindow(const std::shared_ptr<UIWindow>& window);
    // A hidden window stops being key; the highest shown window becomes key instead.
    void windowDidHide(const UIWindow& window);
    // The layout pass (see UIView) over every shown window. Runs by itself at the end of each turn of
    // the main run loop; the device also runs it before it prints.
    void layoutWindows();

    // -- the older alert views on show, oldest first --
    const std::vector<std::shared_ptr<UIAlertView>>& visibleAlertViews() const { return alertViews_; }
    void showAlertView(const std::shared_ptr<UIAlertView>& alertView);
    void removeAlertView(const UIAlertView& alertView);

    // -- URLs: what the system can open (by scheme), and what was opened, kept for inspection --
    bool canOpenURL(const URL& url) const;
    // A link of a scheme nothing opens (the application's own included: nothing in it acts on one opened
    // so) is not opened, with one console line naming its scheme.
    void openURL(const URL& url, const nlohmann::json& options = nlohmann::json::object(),
                 std::function<void(bool success)> completion = {});
    const std::vector<URL>& openedURLs() const { return openedURLs_; }
    void setOpenableSchemes(std::set<std::string> schemes) { openableSchemes_ = std::move(schemes); }

    bool idleTimerDisabled = false;
    // Whether the application takes the lock screen's and headphones' play, pause and skip commands.
    void beginReceivingRemoteControlEvents() { receivingRemoteControlEvents_ = true; }
    bool isReceivingRemoteControlEvents() const { return receivingRemoteControlEvents_; }

    // VoiceOver announcements posted so far.
    const std::vector<std::string>& announcements() const { return announcements_; }
    void recordAnnouncement(const std::string& text) { announcements_.push_back(text); }

    // Back to the state of a new process: no delegate, no windows, nothing opened or announced.
    void reset();

  private:
    UIApplication();
    void becomeActive();

    std::shared_ptr<UIApplicationDelegate> delegate_;
    UIApplicationState state_ = UIApplicationState::inactive;
    std::shared_ptr<UIWindowScene> scene_;
    std::vector<std::weak_ptr<UIWindow>> windows_;
    std::weak_ptr<UIWindow> keyWindow_;
    std::vector<std::shared_ptr<UIAlertView>> alertViews_;
    std::set<std::string> openableSchemes_;
    std::vector<URL> openedURLs_;
    std::vector<std::string> announcements_;
    bool receivingRemoteControlEvents_ = false;
};

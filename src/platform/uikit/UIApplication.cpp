#include "platform/uikit/UIApplication.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"
#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>

namespace {
const std::set<std::string> defaultOpenableSchemes = {"http", "https", "mailto", "file", "app-settings"};

void post(const std::string& name) {
    NSNotificationCenter::defaultCenter().postNotificationName(name);
}
} // namespace

UIApplication::UIApplication()
    : scene_(std::make_shared<UIWindowScene>()), openableSchemes_(defaultOpenableSchemes) {
    RunLoop::main().addEndOfTurnObserver([] { sharedApplication().layoutWindows(); });
}

UIApplication& UIApplication::sharedApplication() {
    static Shared<UIApplication> application(new UIApplication());
    return *application;
}

std::vector<std::shared_ptr<UIWindow>> UIWindowScene::windows() const {
    return UIApplication::sharedApplication().windows();
}

void UIApplication::launch(std::shared_ptr<UIApplicationDelegate> delegate, const nlohmann::json& options) {
    ASSERT_MAIN_THREAD();
    delegate_ = std::move(delegate);
    state_ = UIApplicationState::inactive;
    if (delegate_) delegate_->didFinishLaunchingWithOptions(*this, options);
    post(UIApplicationDidFinishLaunchingNotification);
    becomeActive();
}

void UIApplication::becomeActive() {
    state_ = UIApplicationState::active;
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::enterBackground() {
    ASSERT_MAIN_THREAD();
    if (state_ == UIApplicationState::background) return;
    if (delegate_) delegate_->applicationWillResignActive(*this);
    post(UIApplicationWillResignActiveNotification);
    state_ = UIApplicationState::background;
    if (delegate_) delegate_->applicationDidEnterBackground(*this);
    post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground() {
    ASSERT_MAIN_THREAD();
    if (state_ != UIApplicationState::background) return;
    if (delegate_) delegate_->applicationWillEnterForeground(*this);
    post(UIApplicationWillEnterForegroundNotification);
    state_ = UIApplicationState::inactive;
    becomeActive();
}

void UIApplication::terminate() {
    ASSERT_MAIN_THREAD();
    if (delegate_) delegate_->applicationWillTerminate(*this);
    post(UIApplicationWillTerminateNotification);
}

bool UIApplication::deliverOpenURL(const URL& url, const nlohmann::json& options) {
    return delegate_ && delegate_->openURL(*this, url, options);
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
    std::vector<std::shared_ptr<UIWindow>> shown;
    for (const auto& weak : windows_) {
        if (auto window = weak.lock(); window && window->isVisible()) shown.push_back(window);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel < b->windowLevel; });
    return shown;
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::registeredWindows() const {
    std::vector<std::shared_ptr<UIWindow>> alive;
    for (const auto& weak : windows_) {
        if (auto window = weak.lock()) alive.push_back(window);
    }
    return alive;
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const {
    auto key = keyWindow_.lock();
    return key && key->isVisible() ? key : nullptr;
}

void UIApplication::registerWindow(const std::shared_ptr<UIWindow>& window) {
    windows_.erase(
        std::remove_if(windows_.begin(), windows_.end(), [](const auto& weak) { return weak.expired(); }),
        windows_.end());
    for (const auto& weak : windows_) {
        if (weak.lock() == window) return;
    }
    windows_.push_back(window);
}

void UIApplication::setKeyWindow(const std::shared_ptr<UIWindow>& window) {
    keyWindow_ = window;
}

void UIApplication::windowDidHide(const UIWindow& window) {
    if (keyWindow_.lock().get() != &window) return;
    auto shown = windows();
    keyWindow_ = shown.empty() ? std::weak_ptr<UIWindow>() : shown.back();
}

void UIApplication::layoutWindows() {
    for (const auto& window : windows())
        window->layoutIfNeeded();
}

void UIApplication::showAlertView(const std::shared_ptr<UIAlertView>& alertView) {
    if (std::find(alertViews_.begin(), alertViews_.end(), alertView) == alertViews_.end())
        alertViews_.push_back(alertView);
}

void UIApplication::removeAlertView(const UIAlertView& alertView) {
    alertViews_.erase(std::remove_if(alertViews_.begin(), alertViews_.end(),
                                     [&](const auto& shown) { return shown.get() == &alertView; }),
                      alertViews_.end());
}

bool UIApplication::canOpenURL(const URL& url) const {
    return openableSchemes_.count(url.scheme()) > 0;
}

void UIApplication::openURL(const URL& url, const nlohmann::json& /*options*/,
                            std::function<void(bool)> completion) {
    bool opened = canOpenURL(url);
    // Named by its scheme alone: the rest of a link may carry what is not for a log.
    if (!opened)
        consoleLog(url.scheme().empty() ? std::string("A link without a scheme was not opened")
                                        : "A link with the scheme \"" + url.scheme() +
                                              "\" was not opened: nothing here opens that scheme");
    if (opened) {
        openedURLs_.push_back(url);
        // What the system would hand to another program leaves through the one opener.
        opened = ApplicationOpener::open(url.isFileURL() ? url.path() : url.absoluteString());
    }
    if (completion) completion(opened);
}

void UIApplication::reset() {
    delegate_.reset();
    state_ = UIApplicationState::inactive;
    windows_.clear();
    keyWindow_.reset();
    alertViews_.clear();
    openableSchemes_ = defaultOpenableSchemes;
    openedURLs_.clear();
    announcements_.clear();
    idleTimerDisabled = false;
    receivingRemoteControlEvents_ = false;
}

/*
 * Decides when to ask the user for a store rating and shows the prompt, keeping every count, flag
 * and date in the standard user defaults. A launch comes from appLaunched, either called directly
 * or from a foreground notification that arrives while the state still reads background.
 * appLaunched picks the first or the remind-me thresholds, and appLaunchedWithDaysUntilCheck
 * counts the launch. Once both the launch count and the elapsed days reach their thresholds,
 * getApplicationID prompts at once with a stored store id, or looks one up over HTTP and prompts
 * from handleLookupAnswer on the main queue. The button pressed, read in clickedButtonAtIndex,
 * sets the flags and restarts the counts; the shared slot is guarded by one mutex, and the rest
 * expects the main thread.
 */
#include "settings/AppRater.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONReader.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"
#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/URLSession.h"
#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UIApplication.h"
#include "shared/ServiceConfiguration.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

namespace {

// User-defaults keys: firstLaunchKey holds the date the day count started, and itunesAppID holds
// the store id that openItunes reads back.
constexpr const char* appVersionKey = "appVersion";
constexpr const char* remindMeLaterKey = "remindMeLater";
constexpr const char* dontShowAgainKey = "dontShowAgain";
constexpr const char* launchCountKey = "launchCount";
constexpr const char* firstLaunchKey = "firstLaunchKey";
constexpr const char* storeIDKey = "itunesAppID";
constexpr double lookupTimeout = 30;
// Ceiling a stored launch count is clamped to before one is added, so a hand-edited value cannot
// overflow the increment; a stored 5'000'000 counts as 1'000'001.
constexpr std::int64_t mostLaunchesCounted = 1'000'000;

// Guards the shared slot; sharedInstance and resetSharedInstance take it before touching
// sharedRater.
std::mutex raterMutex;
std::shared_ptr<AppRater>& sharedRater() {
    static Shared<std::shared_ptr<AppRater>> rater;
    return *rater;
}

// True only for a non-empty run of ASCII digits, so an empty or missing id never passes as a
// number; signs, spaces and decimal points fail.
bool isAllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The store id as text: a whole number gives its decimal digits, a string itself; anything else none.
std::optional<std::string> storeIDText(const nlohmann::json& value) {
    // A whole number's dump gives its decimal text, so 123456 gives "123456"; a floating-point id
    // matches neither test and gives none.
    if (value.is_number_unsigned() || value.is_number_integer()) return value.dump();
    if (value.is_string()) return value.get<std::string>();
    return std::nullopt;
}

// The user's first language ("tr" of "tr_TR.UTF-8"), "en" for the C locale.
std::string userLanguage() {
    // Variables are tried in this order, and an unset or empty one is skipped.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        std::string language(value);
        // Cuts at the first of ':', '_', '.' or '@', so "tr_TR.UTF-8" gives "tr" and "de:en" gives
        // "de"; a value that starts with one of them cuts to empty and the next variable is tried.
        language = language.substr(0, language.find_first_of(":_.@"));
        if (language == "C" || language == "POSIX") return "en";
        if (!language.empty()) return language;
    }
    return "en";
}

} // namespace

// The rater is made and given its defaults inside the lock, so threads racing on the first call
// all get the same, fully set rater.
std::shared_ptr<AppRater> AppRater::sharedInstance() {
    std::lock_guard lock(raterMutex);
    auto& rater = sharedRater();
    if (!rater) {
        rater = std::make_shared<AppRater>();
        rater->daysUntilPrompt = 3;
        rater->launchesUntilPrompt = 7;
        rater->remindMeDaysUntilPrompt = 3;
        rater->remindMeLaunchesUntilPrompt = 7;
        rater->versionCheckEnabled = false;
        rater->hideNoButton = false;
        rater->countryCode = "tr";
        rater->usesSystemAppRaterWhenAvailable = true;
    }
    return rater;
}

// Drops only the slot's reference; anyone still holding the old rater keeps it alive, and with it
// its foreground observer.
void AppRater::resetSharedInstance() {
    std::lock_guard lock(raterMutex);
    sharedRater().reset();
}

// The observer captures a raw this, and the destructor removes it. The default date source is the
// system clock.
AppRater::AppRater() : currentDate_([] { return std::chrono::system_clock::now(); }) {
    foregroundObservation_ = NSNotificationCenter::defaultCenter().addObserverForName(
        UIApplicationWillEnterForegroundNotification, nullptr, nullptr,
        [this](const NSNotification&) { applicationWillEnterForeground(); });
}

AppRater::~AppRater() {
    NSNotificationCenter::defaultCenter().removeObserver(foregroundObservation_);
}

// Counts as a launch only while the application state still reads background when the notification
// is handled.
void AppRater::applicationWillEnterForeground() {
    if (UIApplication::sharedApplication().applicationState() == UIApplicationState::background)
        appLaunched();
}

// With the version check on, a version differing from the stored one resets the flags, the count
// and the day count before the new version is stored. remindMeLater then chooses which threshold
// pair applies.
void AppRater::appLaunched() {
    ASSERT_MAIN_THREAD();
    if (versionCheckEnabled && getCurrentVersion() != getStringFromDefaultsWithKey(appVersionKey)) {
        resetUserDefaultValues();
        setObjectToDefaultsWithKey(appVersionKey, getCurrentVersion());
    }
    if (NSUserDefaults::standardUserDefaults().boolForKey(remindMeLaterKey))
        appLaunchedWithDaysUntilCheck(remindMeDaysUntilPrompt, remindMeLaunchesUntilPrompt);
    else
        appLaunchedWithDaysUntilCheck(daysUntilPrompt, launchesUntilPrompt);
}

// With 7 launches and 3 days, a stored count of 6 becomes 7 and reaches the threshold. The prompt
// is then sought only if the day count began at least 3 days ago.
void AppRater::appLaunchedWithDaysUntilCheck(std::int64_t days, std::int64_t launches) {
    if (NSUserDefaults::standardUserDefaults().boolForKey(dontShowAgainKey)) return;
    // A hand-edited count is kept in range before it is counted on.
    const std::int64_t count =
        std::clamp<std::int64_t>(getIntFromDefaultsWithKey(launchCountKey), 0, mostLaunchesCounted) + 1;
    setIntToDefaultsWithKey(launchCountKey, count);
    // The count is written before the test, so every launch past the threshold tries again until a
    // button answer resets the count or sets dontShowAgain.
    if (count >= launches && isDateExpired(days) && !showSystemRater()) getApplicationID();
}

// With no stored start, the day count starts now and elapsed is about zero, so any positive days
// gives false. Three days needs 259,200 seconds since the stored date.
bool AppRater::isDateExpired(std::int64_t days) {
    auto started = NSUserDefaults::standardUserDefaults().dateForKey(firstLaunchKey);
    if (!started) {
        startDayCount();
        started = currentDate_();
    }
    const double elapsed = std::chrono::duration<double>(currentDate_() - *started).count();
    return elapsed >= static_cast<double>(days) * 86400;
}

bool AppRater::showSystemRater() {
    // There is no application store on this system, so no system review to prefer.
    return false;
}

// A stored id skips the network entirely; otherwise the query carries the bundle identifier and
// countryCode.
void AppRater::getApplicationID() {
    if (!getStringFromDefaultsWithKey(storeIDKey).empty()) {
        showRater();
        return;
    }
    const std::string address =
        serviceSetting(ServiceSetting::storeLookupBaseURL) + "/lookup?" +
        queryFromItems({{"bundleId", NSBundle::mainBundle().bundleIdentifier()}, {"country", countryCode}});
    URLRequest request(URL::URLWithString(address), URLRequestCachePolicy::useProtocolCachePolicy,
                       lookupTimeout);
    // weak_from_this is empty unless the rater is owned by a shared_ptr, as the shared instance
    // is. The completion holds only this weak reference and hops to the main queue, and the answer
    // is handled only if the rater still lives.
    std::weak_ptr<AppRater> weakSelf = weak_from_this();
    URLSession::sharedSession()
        ->dataTaskWithRequest(request,
                              [weakSelf](const std::optional<Data>& data,
                                         const std::optional<HTTPURLResponse>& response,
                                         const std::optional<Error>& error) {
                                  DispatchQueue::main().async([weakSelf, data, response, error] {
                                      if (auto self = weakSelf.lock())
                                          self->handleLookupAnswer(data, response, error);
                                  });
                              })
        ->resume();
}

// Checks run in order: a transport error or no body, a failing HTTP answer, text that is not JSON,
// then a missing results array. Each stop writes one console line.
void AppRater::handleLookupAnswer(const std::optional<Data>& data,
                                  const std::optional<HTTPURLResponse>& response,
                                  const std::optional<Error>& error) {
    ASSERT_MAIN_THREAD();
    if (error || !data) {
        consoleLog("Store lookup failed: " +
                   (error ? error->localizedDescription : std::string("no answer")));
        return;
    }
    if (failureOfAnswer(response)) {
        consoleLog("Store lookup failed with " + (response ? answerStatusText(*response) : "no answer"));
        return;
    }
    const auto read = readJSON(stringFromData(*data));
    if (!read) {
        consoleLog("Store lookup answer is not JSON");
        return;
    }
    const auto& answer = *read;
    if (!answer.is_object() || !answer.contains("results") || !answer["results"].is_array()) {
        consoleLog("Store lookup answer holds no results");
        return;
    }
    bool heldAnID = false;
    // Results without a trackId are skipped, and an id that is not all digits is logged and never
    // stored. Each valid id is stored as its JSON value and prompts; showRater ignores the repeats
    // while a prompt is visible.
    for (const auto& result : answer["results"]) {
        if (!result.is_object() || !result.contains("trackId") || result["trackId"].is_null()) continue;
        heldAnID = true;
        const auto text = storeIDText(result["trackId"]);
        if (!text || !isAllDigits(*text)) {
            consoleLog("Store lookup: ignored a store id that is not a number");
            continue;
        }
        setObjectToDefaultsWithKey(storeIDKey, result["trackId"]);
        showRater();
    }
    // Logged only when no result carried a trackId at all; rejected ids were already logged one by
    // one.
    if (!heldAnID) consoleLog("Store lookup found no store id");
}

void AppRater::showRater() {
    ASSERT_MAIN_THREAD();
    // prompt_ is weak, so an alert released after dismissal reads as none and a new prompt may
    // show.
    if (auto shown = prompt_.lock(); shown && shown->isVisible()) return;
    // With hideNoButton the cancel title is passed empty; the alert gets the rater only as a weak
    // delegate.
    const std::string noTitle = hideNoButton ? "" : getLocalisedStringForKey("No");
    auto prompt = std::make_shared<UIAlertView>(
        "Rate Quorvane", "If you like this application please rate. Thanks for your support.",
        weak_from_this(), noTitle, std::vector<std::string>{"Let's Rate It", "Later"});
    prompt_ = prompt;
    prompt->show();
}

// Re-checks the stored value, because defaults may hold an id the lookup never wrote; only an
// all-digit id goes into the store address. The opener's result is ignored.
void AppRater::openItunes() {
    const std::string storeID = getStringFromDefaultsWithKey(storeIDKey);
    if (!isAllDigits(storeID)) {
        consoleLog("Store page not opened: the stored store id is not a number");
        return;
    }
    (void)ApplicationOpener::open(serviceSetting(ServiceSetting::storeLookupBaseURL) + "/app/id" + storeID);
}

// With a cancel button at 0, buttons 1 and 2 map to answers 1 and 2. With a negative cancel index,
// buttons 0 and 1 map to 1 and 2, so there is no "No" answer. Anything else maps to -1 and changes
// nothing.
void AppRater::clickedButtonAtIndex(UIAlertView& alertView, int buttonIndex) {
    ASSERT_MAIN_THREAD();
    // By the button pressed: the prompt may have been shown without "No", whatever hideNoButton says now.
    const int cancelIndex = alertView.cancelButtonIndex();
    const int firstOther = cancelIndex >= 0 ? cancelIndex + 1 : 0;
    const int answer = buttonIndex == cancelIndex && cancelIndex >= 0 ? 0
                       : buttonIndex >= firstOther                    ? buttonIndex - firstOther + 1
                                                                      : -1;
    switch (answer) {
    // Stops every later prompt, and also clears the reminder and restarts the launch and day
    // counts.
    case 0: // No
        setBoolToDefaultsWithKey(dontShowAgainKey, true);
        setBoolToDefaultsWithKey(remindMeLaterKey, false);
        setIntToDefaultsWithKey(launchCountKey, 0);
        startDayCount();
        break;
    case 1: // Let's Rate It
        // dontShowAgain is set whether or not the store page could be opened.
        openItunes();
        setBoolToDefaultsWithKey(dontShowAgainKey, true);
        break;
    // Clears dontShowAgain and switches appLaunched to the remind-me thresholds, with launches and
    // days counted afresh.
    case 2: // Later
        setBoolToDefaultsWithKey(dontShowAgainKey, false);
        setBoolToDefaultsWithKey(remindMeLaterKey, true);
        setIntToDefaultsWithKey(launchCountKey, 0);
        startDayCount();
        break;
    default:
        break;
    }
}

void AppRater::resetUserDefaultValues() {
    setBoolToDefaultsWithKey(dontShowAgainKey, false);
    setBoolToDefaultsWithKey(remindMeLaterKey, false);
    setIntToDefaultsWithKey(launchCountKey, 0);
    startDayCount();
}

// Reads currentDate_, so a test's date source also sets the start of the day count.
void AppRater::startDayCount() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setDate(currentDate_(), firstLaunchKey);
    defaults.synchronize();
}

// Gives "" when the key is missing or not a string. Under the version check, "" then equals a
// never-stored version, so no reset happens.
std::string AppRater::getCurrentVersion() const {
    const auto version = NSBundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString");
    return version && version->is_string() ? version->get<std::string>() : "";
}

void AppRater::setObjectToDefaultsWithKey(const std::string& key, const NSUserDefaults::Value& value) {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setObject(value, key);
    defaults.synchronize();
}

void AppRater::setIntToDefaultsWithKey(const std::string& key, std::int64_t value) {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setInteger(value, key);
    defaults.synchronize();
}

void AppRater::setBoolToDefaultsWithKey(const std::string& key, bool value) {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(value, key);
    defaults.synchronize();
}

std::string AppRater::getStringFromDefaultsWithKey(const std::string& key) const {
    return NSUserDefaults::standardUserDefaults().stringForKey(key).value_or("");
}

std::int64_t AppRater::getIntFromDefaultsWithKey(const std::string& key) const {
    return NSUserDefaults::standardUserDefaults().integerForKey(key);
}

std::optional<NSUserDefaults::Value> AppRater::getObjectFromDefaultsWithKey(const std::string& key) const {
    return NSUserDefaults::standardUserDefaults().objectForKey(key);
}

// preferredLanguage wins only when the bundle has its folder. Otherwise the user's language is
// kept if its folder exists, else English. Preferred "fr" with no folder and user "tr" with one
// gives "tr". Without preferredLanguage the user's language is used unchecked.
std::string AppRater::getLocalisedStringForKey(const std::string& key) {
    const std::string bundle = NSBundle::mainBundle().resourcePath() + "/AppRater.bundle";
    const auto hasLanguage = [&bundle](const std::string& language) {
        bool isDirectory = false;
        return NSFileManager::defaultManager().fileExistsAtPath(bundle + "/" + language + ".lproj",
                                                                isDirectory) &&
               isDirectory;
    };
    std::string language = userLanguage();
    if (preferredLanguage) {
        if (hasLanguage(*preferredLanguage))
            language = *preferredLanguage;
        else if (!hasLanguage(language))
            language = "en";
    }
    // A language without the text (no folder, or no such key) speaks English.
    for (const std::string& candidate : {language, std::string("en")}) {
        const auto text = NSFileManager::defaultManager().contentsAtPath(bundle + "/" + candidate +
                                                                         ".lproj/AppRater.strings");
        // A missing file, a missing key or an empty value falls through to the English strings
        // file.
        if (!text) continue;
        const auto strings = parseStringsFile(stringFromData(*text));
        if (const auto found = strings.find(key); found != strings.end() && !found->second.empty())
            return found->second;
    }
    return "";
}

#include "platform/foundation/NSUserDefaults.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/PrivateModes.h"
#include "platform/foundation/Shared.h"
#include "platform/foundation/StoredObject.h"
#include "platform/foundation/URL.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

// Data and dates have no JSON form of their own; they are stored as one-member objects.
namespace {
constexpr const char* dataTag = "$data";
constexpr const char* dateTag = "$date";

bool isTagged(const nlohmann::json& value, const char* tag) {
    return value.is_object() && value.size() == 1 && value.contains(tag);
}

bool isStorable(const nlohmann::json& value, int depth) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (!value.is_structured()) return true;
    if (depth + 2 > maximumStoredNesting) return false; // the file's own object and this one
    for (const auto& element : value) {
        if (!isStorable(element, depth + 1)) return false;
    }
    return true;
}

double numberFrom(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return std::strtod(value.get_ref<const std::string&>().c_str(), nullptr);
    return 0;
}
} // namespace

NSUserDefaults::NSUserDefaults(std::string filePath) : filePath_(std::move(filePath)) {
    load();
}

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
    static Shared<NSUserDefaults> defaults(ApplicationHome::preferencesPath());
    return *defaults;
}

void NSUserDefaults::resetStandardUserDefaults() {
    NSUserDefaults& defaults = standardUserDefaults();
    std::lock_guard lock(defaults.mutex_);
    defaults.filePath_ = ApplicationHome::preferencesPath();
    defaults.registered_ = Value::object();
    defaults.load();
}

void NSUserDefaults::load() {
    StoredFile file = readStoredFileAt(filePath_, std::nullopt);
    logUnreadableStoredFile(lastPathComponent(filePath_), file);
    stored_ = std::move(file.object);
    status_ = std::move(file.status);
    savesToFile_ = file.placeIsFree;
}

Result<void> NSUserDefaults::write() {
    if (!savesToFile_) return Error{status_.reason, EPERM};
    return writeFileAtomically(filePath_, stored_.dump(-1, ' ', false, Value::error_handler_t::replace),
                               privateFileMode);
}

// Saved compactly: the file is read back by this store only. Text that is not UTF-8 (a name typed or
// received in another encoding) is saved with replacement characters rather than failing the whole save.
// A failed save is logged here; setObjectIfSaved hands its failure to the caller, which tells it.
void NSUserDefaults::save() {
    auto written = write();
    lastSaveSucceeded_ = written.ok();
    // An unreadable file kept in place was told once when it was read.
    if (!written && savesToFile_)
        consoleLog(lastPathComponent(filePath_) +
                   " could not be saved: " + written.error().localizedDescription);
}

StoredFileStatus NSUserDefaults::fileStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

Result<void> NSUserDefaults::setObjectIfSaved(const Value& value, const std::string& key) {
    if (!isStorable(value, 0)) return Error{"the value for " + key + " cannot be stored", EINVAL};
    std::lock_guard lock(mutex_);
    const auto found = stored_.find(key);
    const std::optional<Value> previous = found != stored_.end() ? std::optional(*found) : std::nullopt;
    stored_[key] = value;
    auto written = write();
    lastSaveSucceeded_ = written.ok();
    if (!written) {
        if (previous) {
            stored_[key] = *previous;
        } else {
            stored_.erase(key);
        }
    }
    return written;
}

std::optional<NSUserDefaults::Value> NSUserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    // A null in the file (written by hand, or by an older version) is no value.
    if (auto found = stored_.find(key); found != stored_.end() && !found->is_null()) return *found;
    if (auto found = registered_.find(key); found != registered_.end() && !found->is_null()) return *found;
    return std::nullopt;
}

std::int64_t NSUserDefaults::integerForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return 0;
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(number)
                   : 0;
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    // Whole part; a number no 64-bit integer can hold (1e300, infinity, NaN) reads as absent.
    const double number = numberFrom(*value);
    constexpr double limit = 9223372036854775808.0; // 2^63
    return number >= -limit && number < limit ? static_cast<std::int64_t>(number) : 0;
}

float NSUserDefaults::floatForKey(const std::string& key) const {
    const double number = doubleForKey(key);
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::isfinite(number) && (number > largest || number < -largest)) return 0; // no float holds it
    return static_cast<float>(number);
}

double NSUserDefaults::doubleForKey(const std::string& key) const {
    auto value = objectForKey(key);
    return value ? numberFrom(*value) : 0;
}

bool NSUserDefaults::boolForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return false;
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        if (text.empty()) return false;
        const char first = text.front();
        if (first == 'Y' || first == 'y' || first == 'T' || first == 't') return true;
        return std::strtol(text.c_str(), nullptr, 10) != 0;
    }
    return numberFrom(*value) != 0;
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_unsigned()) return std::to_string(value->get<std::uint64_t>());
    if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
    if (value->is_number_float()) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", value->get<double>());
        return std::string(text);
    }
    return std::nullopt;
}

std::optional<Data> NSUserDefaults::dataForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value || !isTagged(*value, dataTag) || !(*value)[dataTag].is_string()) return std::nullopt;
    return base64Decode((*value)[dataTag].get<std::string>());
}

std::optional<Date> NSUserDefaults::dateForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value || !isTagged(*value, dateTag) || !(*value)[dateTag].is_number()) return std::nullopt;
    const double seconds = (*value)[dateTag].get<double>();
    // A date holds about 292 years either side of 1970; anything beyond reads as absent.
    if (!(std::abs(seconds) < 9.0e9)) return std::nullopt;
    return dateWithTimeIntervalSince1970(seconds);
}

std::optional<NSUserDefaults::Value> NSUserDefaults::arrayForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value || !value->is_array()) return std::nullopt;
    return value;
}

std::optional<NSUserDefaults::Value> NSUserDefaults::dictionaryForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value || !value->is_object() || isTagged(*value, dataTag) || isTagged(*value, dateTag))
        return std::nullopt;
    return value;
}

void NSUserDefaults::setObject(const Value& value, const std::string& key) {
    setValuesForKeysWithDictionary(Value{{key, value}});
}

void NSUserDefaults::setValuesForKeysWithDictionary(const Value& dictionary) {
    Value storable = Value::object();
    for (const auto& [key, value] : dictionary.items()) {
        // JSON has no infinity or NaN (they would be saved as null), and a value nested deeper than a file
        // may be would make the next start refuse the whole file: such a value is not stored.
        if (isStorable(value, 0)) {
            storable[key] = value;
        } else {
            consoleLog("Preferences: the value for " + key +
                       " is not stored: it holds a number that is not finite or "
                       "is nested too deeply");
        }
    }
    if (storable.empty()) return;
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : storable.items()) {
        if (value.is_null()) {
            stored_.erase(key);
        } else {
            stored_[key] = value;
        }
    }
    save();
}

void NSUserDefaults::setInteger(std::int64_t value, const std::string& key) {
    setObject(value, key);
}
void NSUserDefaults::setFloat(float value, const std::string& key) {
    setObject(static_cast<double>(value), key);
}
void NSUserDefaults::setDouble(double value, const std::string& key) {
    setObject(value, key);
}
void NSUserDefaults::setBool(bool value, const std::string& key) {
    setObject(value, key);
}
void NSUserDefaults::setString(const std::string& value, const std::string& key) {
    setObject(value, key);
}
void NSUserDefaults::setData(const Data& value, const std::string& key) {
    setObject(Value{{dataTag, base64Encode(value)}}, key);
}
void NSUserDefaults::setDate(Date value, const std::string& key) {
    setObject(Value{{dateTag, timeIntervalSince1970(value)}}, key);
}
void NSUserDefaults::removeObjectForKey(const std::string& key) {
    setObject(nullptr, key);
}

void NSUserDefaults::registerDefaults(const Value& dictionary) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : dictionary.items())
        registered_[key] = value;
}

bool NSUserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return lastSaveSucceeded_;
}

NSUserDefaults::Value NSUserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return stored_;
}

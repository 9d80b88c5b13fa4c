#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/StoredObject.h"

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The settings store: typed values under string keys, kept in one JSON file written atomically after
// every change. Safe from any thread.
//
// Reads coerce as the application expects: a key without a value reads as 0, false or none; a number
// stored as a float reads as its whole part through integerForKey; "YES"/"true"/a non-zero number read
// as true; a number reads as its text through stringForKey. Registered values answer reads of keys
// that hold no stored value and are never written to the file.
//
// Reads never invent values: a number no integer, float or date can hold reads as absent. Infinity, NaN
// and values nested deeper than a file may be are refused when set (one console line), so the file never
// holds a null that would later read as present.
//
// The file is read as every store file is (readStoredFile). A file that cannot be parsed, or nests too
// deeply, is moved aside (renamed with a timestamp), one console line says so, and the store starts empty.
// A file that is there but cannot be read (permissions, an I/O error, a FIFO, a folder or a symbolic link
// in its place, another user's) is left untouched: one console line, and this session keeps its changes in
// memory only (synchronize() reports false). Either way fileStatus() says the file was unreadable, and
// why: a value it held is unknown, not absent.
class NSUserDefaults {
  public:
    using Value = nlohmann::json;

    explicit NSUserDefaults(std::string filePath);

    // The application's store, in the data folder's Preferences.json.
    static NSUserDefaults& standardUserDefaults();
    // Reads the standard store's file again and forgets registered values, as a new process would.
    static void resetStandardUserDefaults();

    std::optional<Value> objectForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<Data> dataForKey(const std::string& key) const;
    std::optional<Date> dateForKey(const std::string& key) const;
    std::optional<Value> arrayForKey(const std::string& key) const;
    std::optional<Value> dictionaryForKey(const std::string& key) const;

    // How the file was found at load: present, absent, or unreadable with the reason.
    StoredFileStatus fileStatus() const;

    void setObject(const Value& value, const std::string& key);
    // Sets the value only when it reaches the file; otherwise the key keeps what it held and the error
    // says why. For a value whose loss would go unnoticed until the next start.
    Result<void> setObjectIfSaved(const Value& value, const std::string& key);
    void setInteger(std::int64_t value, const std::string& key);
    void setFloat(float value, const std::string& key);
    void setDouble(double value, const std::string& key);
    void setBool(bool value, const std::string& key);
    void setString(const std::string& value, const std::string& key);
    void setData(const Data& value, const std::string& key);
    void setDate(Date value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    // Every key of the dictionary set as setObject sets it (a null removes the key), saved in one write.
    void setValuesForKeysWithDictionary(const Value& dictionary);

    void registerDefaults(const Value& dictionary);
    // Changes are saved as they are made; this only reports whether the last save succeeded.
    bool synchronize();

    // Every stored key (registered values left out).
    Value dictionaryRepresentation() const;

  private:
    void load();
    Result<void> write();
    void save();

    std::string filePath_;
    mutable std::mutex mutex_;
    Value stored_ = Value::object();
    Value registered_ = Value::object();
    StoredFileStatus status_;
    bool lastSaveSucceeded_ = true;
    bool savesToFile_ = true;
};

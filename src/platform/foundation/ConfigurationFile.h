#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One named text setting and the value it has when neither the file nor the environment gives one.
struct ConfigurationDefault {
    std::string key;
    std::string value;
};

// Text settings under fixed keys, kept in one JSON object file that a person may edit, each overridable
// by the environment variable named environmentPrefix + key. The owner names every key and its default;
// this class knows none of them.
//
// The constructor loads, in this order:
// - no file: one is written with every default, in the owner's order (atomically, mode 0600, since
//   values may be secrets); a failed write is one console line, and the defaults apply;
// - a file that exists but cannot be read (read as the stores read theirs, readStoredFile: a symbolic link,
//   a file of another user's, a FIFO): it is left untouched, one console line, the defaults apply;
// - a file that is not a JSON object, or is larger than the JSON reader takes: it is moved aside (renamed
//   with a timestamp), one console line, and a file with the defaults is written in its place;
// - a JSON object: a key holding text gives that value; a key missing from the file keeps its default
//   and is added to the file (every other key and value kept as it was); a key holding anything other
//   than text keeps its default, with one console line naming the key.
// Then a non-empty environment variable environmentPrefix + key overrides the key's value; the file is
// not changed by it.
//
// Console lines name the file and keys, never a value: values may be secrets.
// Nothing changes after construction, so reads are safe from any thread.
class ConfigurationFile {
  public:
    ConfigurationFile(std::string path, const std::string& environmentPrefix,
                      const std::vector<ConfigurationDefault>& defaults);

    // The value of a key named at construction. Any other key is a bug: it asserts, and reads "".
    const std::string& valueForKey(std::string_view key) const;
    const std::string& path() const { return path_; }

  private:
    void load(const std::vector<ConfigurationDefault>& defaults);
    void writeDefaults(const std::vector<ConfigurationDefault>& defaults);

    std::string path_;
    std::map<std::string, std::string, std::less<>> values_;
};

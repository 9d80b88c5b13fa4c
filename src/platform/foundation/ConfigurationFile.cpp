#include "platform/foundation/ConfigurationFile.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/JSONReader.h"
#include "platform/foundation/URL.h"

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/stat.h>

namespace {
// Kept in the order the file had (or the owner gave), so a person finds the keys where they left them.
using OrderedJson = nlohmann::ordered_json;

// Values may be secrets: the file is the owner's alone.
constexpr mode_t configurationMode = 0600;

Result<void> writeConfiguration(const std::string& path, const OrderedJson& contents) {
    return writeFileAtomically(
        path, contents.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n", configurationMode);
}
// The file's text; none when there is no file.
Result<std::optional<std::string>> readConfigurationText(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return errorFromErrno("Cannot read " + path, errno);
    }
    if (!S_ISREG(status.st_mode)) return Error{path + " is not a file"};
    auto text = readWholeFile(path);
    if (!text) return text.error();
    return std::optional<std::string>(std::move(*text));
}
} // namespace

ConfigurationFile::ConfigurationFile(std::string path, const std::string& environmentPrefix,
                                     const std::vector<ConfigurationDefault>& defaults)
    : path_(std::move(path)) {
    for (const auto& entry : defaults)
        values_[entry.key] = entry.value;
    load(defaults);
    for (auto& [key, value] : values_) {
        const char* overridden = std::getenv((environmentPrefix + key).c_str());
        if (overridden && *overridden) value = overridden;
    }
}

const std::string& ConfigurationFile::valueForKey(std::string_view key) const {
    static const std::string none;
    auto found = values_.find(key);
    assert(found != values_.end() && "a configuration key that was never declared");
    return found == values_.end() ? none : found->second;
}

void ConfigurationFile::load(const std::vector<ConfigurationDefault>& defaults) {
    const std::string name = lastPathComponent(path_);
    auto contents = readConfigurationText(path_);
    if (!contents) {
        consoleLog(name + " could not be read (" + contents.error().localizedDescription +
                   "); it is left as it is and the defaults apply");
        return;
    }
    if (!*contents) {
        writeDefaults(defaults);
        return;
    }
    auto read = readJSON<OrderedJson>(**contents);
    if (!read || !read->is_object()) {
        // The parser's message is not printed: it quotes the text it stopped at, which may be a secret.
        if (auto aside = moveAsideUnreadable(path_)) {
            consoleLog(name + " could not be parsed; moved aside to " + *aside + " and the defaults apply");
            writeDefaults(defaults);
        } else {
            consoleLog(name + " could not be parsed and could not be moved aside; the defaults apply");
        }
        return;
    }
    OrderedJson& file = *read;
    bool keysAdded = false;
    for (const auto& entry : defaults) {
        auto found = file.find(entry.key);
        if (found == file.end()) {
            file[entry.key] = entry.value;
            keysAdded = true;
        } else if (found->is_string()) {
            values_[entry.key] = found->get<std::string>();
        } else {
            consoleLog(name + ": the value of " + entry.key + " is not text; its default applies");
        }
    }
    if (!keysAdded) return;
    if (auto written = writeConfiguration(path_, file); !written)
        consoleLog(name + " could not be given its new keys: " + written.error().localizedDescription);
}

void ConfigurationFile::writeDefaults(const std::vector<ConfigurationDefault>& defaults) {
    OrderedJson file = OrderedJson::object();
    for (const auto& entry : defaults)
        file[entry.key] = entry.value;
    if (auto written = writeConfiguration(path_, file); !written)
        consoleLog(lastPathComponent(path_) +
                   " could not be written: " + written.error().localizedDescription);
}

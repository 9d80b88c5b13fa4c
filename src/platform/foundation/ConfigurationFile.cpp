#include "platform/foundation/ConfigurationFile.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/JSONReader.h"
#include "platform/foundation/Shared.h"
#include "platform/foundation/StoredObject.h"
#include "platform/foundation/URL.h"

#include <cassert>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

namespace {
// Kept in the order the file had (or the owner gave), so a person finds the keys where they left them.
using OrderedJson = nlohmann::ordered_json;

// Values may be secrets: the file is the owner's alone.
constexpr mode_t configurationMode = 0600;

Result<void> writeConfiguration(const std::string& path, const OrderedJson& contents) {
    return writeFileAtomically(
        path, contents.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n", configurationMode);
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
    static const Shared<std::string> none;
    auto found = values_.find(key);
    assert(found != values_.end() && "a configuration key that was never declared");
    return found == values_.end() ? *none : found->second;
}

void ConfigurationFile::load(const std::vector<ConfigurationDefault>& defaults) {
    const std::string name = lastPathComponent(path_);
    // Read as the stores read their files: never through a link, only a file of this user's, bounded.
    std::optional<OrderedJson> read;
    const StoredFile stored = readStoredFileAt(path_, configurationMode, [&read](std::string_view text) {
        read = readJSON<OrderedJson>(text);
        if (read && !read->is_object()) read.reset();
        return read.has_value();
    });
    if (stored.status.state == StoredFileState::absent) {
        writeDefaults(defaults);
        return;
    }
    // The reason names the file and where a damaged one went, never what it holds (values may be secrets).
    if (stored.status.state == StoredFileState::unreadable) {
        consoleLog(name + " could not be read: " + stored.status.reason + "; the defaults apply");
        if (stored.placeIsFree) writeDefaults(defaults);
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

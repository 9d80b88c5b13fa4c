#include "platform/foundation/NSBundle.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/JSONReader.h"
#include "platform/foundation/Shared.h"

#include <cctype>
#include <cstdlib>
#include <unistd.h>

namespace {

class StringsParser {
  public:
    explicit StringsParser(const std::string& text) : text_(text) {}

    std::map<std::string, std::string> parse() {
        std::map<std::string, std::string> entries;
        while (skipSpaceAndComments()) {
            auto key = quoted();
            skipSpaceAndComments();
            if (!key || !consume('=')) return entries;
            skipSpaceAndComments();
            auto value = quoted();
            skipSpaceAndComments();
            if (!value || !consume(';')) return entries;
            entries[*key] = *value;
        }
        return entries;
    }

  private:
    // False at the end of the text.
    bool skipSpaceAndComments() {
        while (position_ < text_.size()) {
            if (std::isspace(static_cast<unsigned char>(text_[position_]))) {
                ++position_;
            } else if (text_.compare(position_, 2, "//") == 0) {
                position_ = text_.find('\n', position_);
                if (position_ == std::string::npos) position_ = text_.size();
            } else if (text_.compare(position_, 2, "/*") == 0) {
                position_ = text_.find("*/", position_ + 2);
                position_ = position_ == std::string::npos ? text_.size() : position_ + 2;
            } else {
                return true;
            }
        }
        return false;
    }

    bool consume(char expected) {
        if (position_ < text_.size() && text_[position_] == expected) {
            ++position_;
            return true;
        }
        return false;
    }

    std::optional<std::string> quoted() {
        if (!consume('"')) return std::nullopt;
        std::string result;
        while (position_ < text_.size()) {
            const char symbol = text_[position_++];
            if (symbol == '"') return result;
            if (symbol != '\\' || position_ >= text_.size()) {
                result.push_back(symbol);
                continue;
            }
            const char escaped = text_[position_++];
            switch (escaped) {
            case 'n':
                result.push_back('\n');
                break;
            case 't':
                result.push_back('\t');
                break;
            case 'r':
                result.push_back('\r');
                break;
            default:
                result.push_back(escaped);
                break;
            }
        }
        return std::nullopt;
    }

    const std::string& text_;
    std::size_t position_ = 0;
};

} // namespace

std::map<std::string, std::string> parseStringsFile(const std::string& text) {
    return StringsParser(text).parse();
}

NSBundle& NSBundle::mainBundle() {
    static Shared<NSBundle> bundle(new NSBundle());
    return *bundle;
}

NSBundle::NSBundle() {
    const char* overridden = std::getenv("QUORVANE_RESOURCES");
    resourcePath_ = overridden && *overridden ? overridden : QUORVANE_RESOURCES_DIR;
    if (auto info = readWholeFile(resourcePath_ + "/Info.json")) {
        info_ = readJSON(*info).value_or(nlohmann::json());
        if (!info_.is_object()) {
            consoleLog("Info.json could not be read");
            info_ = nlohmann::json::object();
        }
    }
    if (auto strings = readWholeFile(resourcePath_ + "/en.lproj/Localizable.strings"))
        strings_ = parseStringsFile(*strings);
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name, const std::string& type) const {
    const std::string file = type.empty() ? name : name + "." + type;
    for (const std::string& folder : {resourcePath_, resourcePath_ + "/en.lproj"}) {
        const std::string path = folder + "/" + file;
        if (::access(path.c_str(), F_OK) == 0) return path;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    if (auto found = info_.find(key); found != info_.end()) return *found;
    return std::nullopt;
}

std::string NSBundle::bundleIdentifier() const {
    auto identifier = objectForInfoDictionaryKey("CFBundleIdentifier");
    return identifier && identifier->is_string() ? identifier->get<std::string>() : "";
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::string& value) const {
    if (auto found = strings_.find(key); found != strings_.end()) return found->second;
    return value.empty() ? key : value;
}

std::string NSLocalizedString(const std::string& key, const std::string&) {
    return NSBundle::mainBundle().localizedStringForKey(key);
}

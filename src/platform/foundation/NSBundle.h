#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The application's resources: the resources folder of the source tree (QUORVANE_RESOURCES in the
// environment overrides it), its Info.json of information values and en.lproj/Localizable.strings.
class NSBundle {
  public:
    static NSBundle& mainBundle();

    const std::string& resourcePath() const { return resourcePath_; }
    // The path of name.type in the resources folder (or its en.lproj), when it exists.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;
    std::optional<nlohmann::json> objectForInfoDictionaryKey(const std::string& key) const;
    std::string bundleIdentifier() const;
    // The localized text of key; value (or, when that is empty, the key itself) when there is none.
    std::string localizedStringForKey(const std::string& key, const std::string& value = "") const;

  private:
    NSBundle();
    std::string resourcePath_;
    nlohmann::json info_;
    std::map<std::string, std::string> strings_;
};

std::string NSLocalizedString(const std::string& key, const std::string& comment = "");

// Parses the text of a .strings file ("key" = "value"; with comments); malformed entries are skipped.
std::map<std::string, std::string> parseStringsFile(const std::string& text);

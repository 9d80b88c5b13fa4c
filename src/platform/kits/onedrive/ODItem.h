#pragma once

#include "platform/foundation/Data.h"
#include "platform/kits/onedrive/ODItemReference.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// One OneDrive entry (a Microsoft Graph driveItem) as the kit reads it, or the changes to send for one:
// every member is optional, and only those set are sent. Value type.
struct ODItem {
    // Present for folders.
    struct FolderFacet {
        std::optional<std::int64_t> childCount;
    };
    // Present for files.
    struct FileFacet {
        std::optional<std::string> mimeType;
    };

    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::int64_t> size;
    // The entity tag (changes with any change) and the content tag (changes with the content).
    std::optional<std::string> eTag;
    std::optional<std::string> cTag;
    std::optional<std::string> webUrl;
    std::optional<FolderFacet> folder;
    std::optional<FileFacet> file;
    // The file system's own last-modified time (fileSystemInfo.lastModifiedDateTime).
    std::optional<Date> lastModifiedDateTime;
    std::optional<ODItemReference> parentReference;
    // Sent only: what the service does when the name is taken ("rename", "replace", "fail").
    std::optional<std::string> conflictBehavior;

    // An item read from the service: an object with a non-empty string "id"; other members are read when
    // they have the right type and left out otherwise. None for anything else.
    static std::optional<ODItem> fromJSON(const nlohmann::json& value);
    // The members that are set, as the service names them.
    nlohmann::json toJSON() const;
};

#pragma once

#include "platform/kits/drive/DriveFile.h"

#include <optional>
#include <string>
#include <vector>

// One answer of a file-list query (a fileList of Drive API v3). Value type.
struct DriveFileList {
    // None when the answer named no list (a field mask without "files").
    std::optional<std::vector<DriveFile>> files;
    std::optional<std::string> nextPageToken;

    // Reads the answer strictly: none when it is not an object, "files" is not a list, or one of its
    // records does not read (DriveFile::fromJSON).
    static std::optional<DriveFileList> fromJSON(const nlohmann::json& json);
};

#pragma once

#include "platform/foundation/Data.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// One Drive item (a file resource of Drive API v3), with the fields the application reads and writes
// under their service names. Every field may be absent. Value type.
struct DriveFile {
    static constexpr const char* folderMimeType = "application/vnd.google-apps.folder";

    std::optional<std::string> identifier; // "id"
    std::optional<std::string> name;
    std::optional<std::string> mimeType;
    // The name of the local file an upload came from.
    std::optional<std::string> originalFilename;
    std::optional<std::int64_t> size; // sent by the service as a decimal text
    std::optional<Date> createdTime;
    std::optional<Date> modifiedTime;
    std::optional<std::vector<std::string>> parents;
    std::optional<bool> trashed;

    // Reads a file resource strictly: a field present with the wrong type (or a size or time that does
    // not read) makes the whole record unreadable; none then.
    static std::optional<DriveFile> fromJSON(const nlohmann::json& json);
    // The metadata to send: name, mimeType, originalFilename and parents, the ones that are set.
    nlohmann::json metadataJSON() const;

    bool isFolder() const { return mimeType == std::string(folderMimeType); }
};

// Reads an RFC 3339 time as the service writes it ("2024-03-01T12:30:05.123Z", or with an offset): false
// for text that is no such time; a time beyond the years a Date holds reads as none.
bool readRFC3339(const std::string& text, std::optional<Date>& date);
// The time, or none (no such time, or one beyond the years a Date holds).
std::optional<Date> dateFromRFC3339(const std::string& text);

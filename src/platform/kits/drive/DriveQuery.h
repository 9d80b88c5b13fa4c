#pragma once

#include "platform/kits/drive/DriveFile.h"
#include "platform/kits/drive/DriveUploadParameters.h"

#include <cstdint>
#include <optional>
#include <string>

// One request of Drive API v3, made by one of the makers below and run by DriveService::executeQuery.
// Value type.
struct DriveQuery {
    enum class Kind { filesList, filesCreate, filesUpdate, filesDelete, filesGetMedia };

    Kind kind = Kind::filesList;
    // filesList: the search text ("" sends none); every kind: the field mask ("" sends none).
    std::string q;
    std::string fields;
    // filesList: the page to list ("" is the first).
    std::string pageToken;
    // filesCreate, filesUpdate: the metadata to send (DriveFile::metadataJSON).
    DriveFile file;
    // filesUpdate, filesDelete, filesGetMedia: the item.
    std::string fileId;
    // filesCreate, filesUpdate: with content, the request is a multipart upload; without, metadata only.
    std::optional<DriveUploadParameters> uploadParameters;
    // filesGetMedia: the folder that takes the hidden temporary file the content streams into ("" is the
    // system's); the destination's folder lets it be moved into place without copying.
    std::string downloadFolder;
    // filesGetMedia: the size the listing declared; the content ends, failed, as soon as it passes it.
    std::optional<std::uint64_t> declaredBytes;

    static DriveQuery filesList() { return DriveQuery{}; }
    static DriveQuery filesCreate(DriveFile file, std::optional<DriveUploadParameters> uploadParameters) {
        DriveQuery query;
        query.kind = Kind::filesCreate;
        query.file = std::move(file);
        query.uploadParameters = std::move(uploadParameters);
        return query;
    }
    static DriveQuery filesUpdate(DriveFile file, std::string fileId,
                                  std::optional<DriveUploadParameters> uploadParameters) {
        DriveQuery query = filesCreate(std::move(file), std::move(uploadParameters));
        query.kind = Kind::filesUpdate;
        query.fileId = std::move(fileId);
        return query;
    }
    static DriveQuery filesDelete(std::string fileId) {
        DriveQuery query;
        query.kind = Kind::filesDelete;
        query.fileId = std::move(fileId);
        return query;
    }
    static DriveQuery filesGetMedia(std::string fileId) {
        DriveQuery query = filesDelete(std::move(fileId));
        query.kind = Kind::filesGetMedia;
        return query;
    }
};

// A text as a string literal of the Drive search syntax: in single quotes, with "\" and "'" escaped by a
// backslash, so a name can never end the literal and change what the search matches.
std::string driveQueryLiteral(std::string_view text);

#pragma once

#include <string>

// What an upload sends as the file's content: the local file, read as it goes, and its MIME type.
struct DriveUploadParameters {
    std::string filePath;
    std::string mimeType;

    static DriveUploadParameters uploadParametersWithFileURL(std::string path, std::string mimeType) {
        return DriveUploadParameters{std::move(path), std::move(mimeType)};
    }
};

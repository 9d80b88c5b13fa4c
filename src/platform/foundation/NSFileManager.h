#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class FileType { regular, directory, symbolicLink, other };

struct FileAttributes {
    FileType type = FileType::other;
    std::optional<std::int64_t> size;
    std::optional<Date> creationDate; // the birth time, where the file system records one
    std::optional<Date> modificationDate;
};

enum class SearchPathDirectory { documentDirectory };

// File operations as the application uses them. Every operation is safe from any thread.
// A move or copy never replaces an existing target: it fails, and both files stay as they were.
class NSFileManager {
  public:
    static NSFileManager& defaultManager();

    // The user domain's folders of that kind (the data folder's Documents).
    std::vector<URL> URLsForDirectory(SearchPathDirectory directory) const;

    // Every entry, hidden ones included, sub-folders not entered, in the order the file system gives.
    Result<std::vector<URL>> contentsOfDirectoryAtURL(const URL& directory) const;
    Result<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path) const;
    // Attributes of the item itself (a symbolic link is not followed).
    Result<FileAttributes> attributesOfItemAtPath(const std::string& path) const;

    // Follows symbolic links, so a dangling link does not exist.
    bool fileExistsAtPath(const std::string& path) const;
    bool fileExistsAtPath(const std::string& path, bool& isDirectory) const;
    bool isReadableFileAtPath(const std::string& path) const;

    // A folder made here is its owner's alone (privateFolderMode), as a phone's sandbox is.
    Result<void> createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories) const;
    Result<void> moveItemAtPath(const std::string& source, const std::string& destination) const;
    Result<void> copyItemAtPath(const std::string& source, const std::string& destination) const;
    // Removes a file, a link or a whole folder.
    Result<void> removeItemAtPath(const std::string& path) const;

    std::optional<Data> contentsAtPath(const std::string& path) const;
    // Writes (atomically), replacing a file that is there.
    bool createFileAtPath(const std::string& path, const Data& contents) const;
};

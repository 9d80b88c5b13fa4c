#pragma once

#include "library/SortCriteria.h"
#include "platform/foundation/DirectoryEntry.h"
#include "shared/File.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A listed file with what the order compares, read from the file system once when it is listed, so a
// sort does not read attributes in every comparison.
struct SortableFile {
    std::shared_ptr<File> file;
    std::string name;  // the last path component without its extension
    Date creationDate; // the distant past when it cannot be read
    std::int64_t size; // 0 when it cannot be read
};

// Nothing when the entry does not exist; a link counts only while its target exists.
std::optional<SortableFile> sortableFileOf(DirectoryEntry entry);

// Stable: entries that compare equal keep their order. Names compare case-insensitively.
void sortFiles(std::vector<SortableFile>& files, SortCriteria criteria, bool ascending);

std::vector<std::shared_ptr<File>> filesOf(const std::vector<SortableFile>& files);

#pragma once

#include "platform/foundation/NSFileManager.h"

#include <vector>

// An entry of a folder as a listing finds it.
struct DirectoryEntry {
    URL url;                   // marked as a folder when it is one or is a link to one
    FileAttributes attributes; // of the entry itself (a symbolic link is not followed)
    bool exists = true;        // false for a link whose target is gone, or an entry gone meanwhile
};

// The entries NSFileManager::contentsOfDirectoryAtURL lists, with their attributes: one look-up each,
// relative to the open folder (a symbolic link two: itself and where it leads). Safe from any thread.
Result<std::vector<DirectoryEntry>> contentsWithAttributesOfDirectoryAtURL(const URL& directory);

#pragma once

#include "platform/foundation/DirectoryEntry.h"

#include <string>
#include <vector>

// Every entry of the folder, hidden ones included, sub-folders not entered, in the order the file
// system gives, each with its attributes (looked up once). Writes "Loaded files: [...]"; on failure
// writes two lines and returns nothing.
std::vector<DirectoryEntry> filesInDirectory(const std::string& folderPath);

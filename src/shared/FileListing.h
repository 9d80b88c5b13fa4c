#pragma once

#include "shared/File.h"

#include <memory>
#include <string>
#include <vector>

// Every entry of the folder, hidden ones included, sub-folders not entered, in the order the file
// system gives. Writes "Loaded files: [...]"; on failure writes two lines and returns nothing.
std::vector<std::shared_ptr<File>> filesInDirectory(const std::string& folderPath);

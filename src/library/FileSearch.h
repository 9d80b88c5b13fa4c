#pragma once

#include "shared/File.h"

#include <memory>
#include <string>
#include <vector>

// The files whose name without extension contains the text, case ignored over the whole of Unicode
// (caseFolded), in their order. The extension is never searched. An empty text matches every file.
std::vector<std::shared_ptr<File>> filesMatchingSearch(const std::vector<std::shared_ptr<File>>& files,
                                                       const std::string& text);

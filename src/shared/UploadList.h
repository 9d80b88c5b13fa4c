#pragma once

#include "shared/File.h"

#include <memory>
#include <string>
#include <vector>

// What every cloud browser is handed for an upload: the recordings to send, in selection order. A File
// is only its full local path, so the browsers said to take "paths" and those said to take "File
// objects" take this one list.
using UploadList = std::vector<std::shared_ptr<File>>;

// The full local paths of the list, in its order.
inline std::vector<std::string> uploadPaths(const UploadList& files) {
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file->url.path());
    return paths;
}

// New Files made from the list's full local paths, for the browsers that are given paths: they share no
// object with the home screen's selection.
inline UploadList uploadListOfPaths(const UploadList& files) {
    UploadList copies;
    for (const auto& path : uploadPaths(files))
        copies.push_back(std::make_shared<File>(URL::fileURLWithPath(path)));
    return copies;
}

#include "library/FileSearch.h"

#include "platform/foundation/CaseFolding.h"

std::vector<std::shared_ptr<File>> filesMatchingSearch(const std::vector<std::shared_ptr<File>>& files,
                                                       const std::string& text) {
    if (text.empty()) return files;
    const std::string wanted = caseFolded(text);
    std::vector<std::shared_ptr<File>> matches;
    for (const auto& file : files) {
        const std::string name = caseFolded(stringByDeletingPathExtension(file->nameWithExtension()));
        if (name.find(wanted) != std::string::npos) matches.push_back(file);
    }
    return matches;
}

#include "library/FileSearch.h"

#include "library/CaseFolding.h"

std::vector<std::shared_ptr<File>> filesMatchingSearch(const std::vector<std::shared_ptr<File>>& files,
                                                       const std::string& text) {
    if (text.empty()) return files;
    const std::string wanted = lowercased(text);
    std::vector<std::shared_ptr<File>> matches;
    for (const auto& file : files) {
        const std::string name = lowercased(stringByDeletingPathExtension(file->nameWithExtension()));
        if (name.find(wanted) != std::string::npos) matches.push_back(file);
    }
    return matches;
}

#include "library/SortableFile.h"

#include "platform/foundation/CaseFolding.h"

#include <algorithm>

std::optional<SortableFile> sortableFileOf(DirectoryEntry entry) {
    if (!entry.exists) return std::nullopt;
    auto file = std::make_shared<File>(std::move(entry.url));
    std::string name = stringByDeletingPathExtension(file->nameWithExtension());
    return SortableFile{std::move(file), std::move(name), entry.attributes.creationDate.value_or(Date::min()),
                        entry.attributes.size.value_or(0)};
}

void sortFiles(std::vector<SortableFile>& files, SortCriteria criteria, bool ascending) {
    auto before = [criteria](const SortableFile& a, const SortableFile& b) {
        switch (criteria) {
        case SortCriteria::date:
            return a.creationDate < b.creationDate;
        case SortCriteria::name:
            return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
        case SortCriteria::size:
            return a.size < b.size;
        }
        return false;
    };
    if (ascending) {
        std::stable_sort(files.begin(), files.end(), before);
    } else {
        std::stable_sort(files.begin(), files.end(),
                         [&before](const SortableFile& a, const SortableFile& b) { return before(b, a); });
    }
}

std::vector<std::shared_ptr<File>> filesOf(const std::vector<SortableFile>& files) {
    std::vector<std::shared_ptr<File>> result;
    result.reserve(files.size());
    for (const auto& entry : files)
        result.push_back(entry.file);
    return result;
}

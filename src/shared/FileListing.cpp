#include "shared/FileListing.h"

#include "platform/foundation/Console.h"

// Lists a folder's entries with their attributes. It logs either the failure or every entry's URL,
// and returns an empty vector on error.
std::vector<DirectoryEntry> filesInDirectory(const std::string& folderPath) {
    auto entries = contentsWithAttributesOfDirectoryAtURL(URL::fileURLWithPath(folderPath, true));
    if (!entries) {
        consoleLog("Error reading contents of directory at path: " + folderPath);
        consoleLog("Error: " + entries.error().localizedDescription);
        return {};
    }
    std::string description = "[";
    for (const auto& entry : *entries) {
        // A size above 1 means an entry already follows "[", so separators go only between
        // entries.
        if (description.size() > 1) description += ", ";
        description += entry.url.absoluteString();
    }
    consoleLog("Loaded files: " + description + "]");
    return std::move(*entries);
}

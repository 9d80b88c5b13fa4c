#include "shared/FileListing.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NSFileManager.h"

std::vector<std::shared_ptr<File>> filesInDirectory(const std::string& folderPath) {
    auto urls = NSFileManager::defaultManager().contentsOfDirectoryAtURL(URL::fileURLWithPath(folderPath, true));
    if (!urls) {
        consoleLog("Error reading contents of directory at path: " + folderPath);
        consoleLog("Error: " + urls.error().localizedDescription);
        return {};
    }
    std::string description = "[";
    std::vector<std::shared_ptr<File>> files;
    files.reserve(urls->size());
    for (const auto& url : *urls) {
        if (!files.empty()) description += ", ";
        description += url.absoluteString();
        files.push_back(std::make_shared<File>(url));
    }
    consoleLog("Loaded files: " + description + "]");
    return files;
}

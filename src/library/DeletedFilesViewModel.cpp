#include "library/DeletedFilesViewModel.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NSFileManager.h"
#include "shared/DocumentsLayout.h"

void DeletedFilesViewModel::loadDeletedFiles() {
    const auto& fileManager = NSFileManager::defaultManager();
    deletedFiles.clear();
    auto names = fileManager.contentsOfDirectoryAtPath(deletedFolderPath());
    if (names) {
        for (const auto& name : *names) {
            if (!isListedInTrash(name)) continue;
            const std::string path = stringByAppendingPathComponent(deletedFolderPath(), name);
            if (!fileManager.fileExistsAtPath(path)) continue;
            deletedFiles.push_back(std::make_shared<File>(URL::fileURLWithPath(path)));
        }
    }
    if (onDeletedFilesChanged) onDeletedFilesChanged(deletedFiles);
}

void DeletedFilesViewModel::restoreFile(std::size_t index) {
    if (index >= deletedFiles.size()) return;
    const auto& file = deletedFiles[index];
    auto moved = NSFileManager::defaultManager().moveItemAtPath(
        file->path(), stringByAppendingPathComponent(documentsPath(), file->nameWithExtension()));
    if (!moved) {
        if (onError) onError("Could not restore file: " + moved.error().localizedDescription);
        return;
    }
    loadDeletedFiles();
}

void DeletedFilesViewModel::emptyTrash() {
    const auto& fileManager = NSFileManager::defaultManager();
    auto names = fileManager.contentsOfDirectoryAtPath(deletedFolderPath());
    if (!names) return;
    for (const auto& name : *names) {
        if (auto removed =
                fileManager.removeItemAtPath(stringByAppendingPathComponent(deletedFolderPath(), name));
            !removed)
            consoleLog("Remove failed: " + removed.error().localizedDescription);
    }
    loadDeletedFiles();
}

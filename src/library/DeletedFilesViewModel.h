#pragma once

#include "shared/File.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The model of the trash, the "Deleted" folder inside the documents folder: lists it, moves one entry
// back into the documents folder, and erases everything in it. Main thread; every closure is called at
// once, on the calling thread.
class DeletedFilesViewModel {
  public:
    using FilesHandler = std::function<void(const std::vector<std::shared_ptr<File>>&)>;

    FilesHandler onDeletedFilesChanged;
    // Receives "Could not restore file: " and the reason when a restore fails.
    std::function<void(const std::string&)> onError;

    // The trash's entries in the order the file system lists them, not sorted. Folders are listed too,
    // so whatever was moved here can be seen, restored and erased.
    std::vector<std::shared_ptr<File>> deletedFiles;

    // Lists the trash into deletedFiles and reports it; an unreadable trash reports an empty list.
    void loadDeletedFiles();
    // Moves the entry at that index of deletedFiles into the documents folder under its name, then lists
    // the trash again. A name the documents folder already holds is never replaced: the entry stays and
    // onError is told, without a new listing. An index past the end does nothing.
    void restoreFile(std::size_t index);
    // Removes every entry of the trash, hidden ones and folders included, then lists it again. An
    // unreadable trash is left alone and nothing is reported.
    void emptyTrash();
};

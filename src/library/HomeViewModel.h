#pragma once

#include "foundation/File.h"
#include "library/RenameOutcome.h"
#include "library/SortCriteria.h"
#include "library/SortableFile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The model behind the home screen: the local recordings (entries of the documents folder) and the
// iCloud recordings (entries of its "ICloud" mirror folder), each in the order the user chose, which
// is kept in the user defaults. It renames entries and moves local ones into the trash. It holds no
// screen and reports every new list through the closures.
//
// Threads: everything runs on the main thread except loadICloudFiles, which may be called from any
// thread; it lists the mirror there and then publishes iCloudFiles on the main queue, so iCloudFiles
// is only ever written and read on the main thread. Hold the model in a shared_ptr: that publication
// reaches it through a weak reference and is dropped when the model is gone.
class HomeViewModel : public std::enable_shared_from_this<HomeViewModel> {
  public:
    using FilesHandler = std::function<void(const std::vector<std::shared_ptr<File>>&)>;

    // Reads the stored order ("selectedSortCriteria", else date) and direction ("isAscending", else
    // ascending). Lists nothing.
    HomeViewModel();

    FilesHandler onLocalFilesChanged;
    FilesHandler onICloudFilesChanged;
    // Set by the home screen; the model never reports through it.
    std::function<void(const std::string&)> onError;

    std::vector<std::shared_ptr<File>> localFiles;
    std::vector<std::shared_ptr<File>> iCloudFiles;
    SortCriteria lastSortCriteria = SortCriteria::date;
    bool lastSortAscending = true;

    // Lists the documents folder, sorts, and calls onLocalFilesChanged at once.
    void loadLocalFiles();
    // Lists the mirror folder on the calling thread; sorts, stores and calls onICloudFilesChanged later,
    // on the main queue.
    void loadICloudFiles();
    // Moves each file into the trash under its name, or beside one of the same name under a numbered
    // name (freePathInFolder); a move that fails writes "Move failed: " and why. Then lists the
    // documents folder once.
    void moveToDeleted(const std::vector<std::shared_ptr<File>>& files);
    // Stores the order, re-sorts both lists without listing again (by the attributes read when they were
    // listed), reports the local list, and the iCloud list too while "iCloudSync" is on.
    void setSort(SortCriteria criteria, bool ascending);

    // Renames the local entry at that path to newName followed by its extension in lower case (a name
    // without extension gets a single "."). An existing target is never replaced. The folder is listed
    // again after a move, whether it succeeded or not.
    RenameOutcome renameLocalFile(const std::string& path, const std::string& newName);
    // The same for an entry of the mirror folder; on success formerName and newPath are what the caller
    // needs to rename the iCloud document.
    RenameOutcome renameICloudFile(const std::string& path, const std::string& newName);

  private:
    RenameOutcome rename(const std::vector<std::shared_ptr<File>>& listed, const std::string& folder,
                         const std::string& path, const std::string& newName);
    void publishICloudFiles(std::vector<SortableFile> entries);

    std::vector<SortableFile> localEntries_;
    std::vector<SortableFile> iCloudEntries_;
};

#pragma once

#include "library/FileRowTexts.h"
#include "library/RecordingDurations.h"
#include "library/RenameOutcome.h"
#include "library/SortCriteria.h"
#include "library/SortableFile.h"
#include "shared/File.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The model behind the home screen and the one owner of what it shows: the local recordings (entries of
// the documents folder) and the iCloud recordings (entries of its "ICloud" mirror folder), each in the
// order the user chose, which is kept in the user defaults; the text of the active search and the
// lists it leaves; and each row's texts, durations included. It renames entries, moves local ones into
// the trash and removes mirror ones. It holds no screen and reports every change through the closures,
// always on the main thread.
//
// Threads: everything runs on the main thread except loadICloudFiles, which may be called from any
// thread; it lists the mirror there and publishes the listing on the main queue, where only the newest
// listing started so far is taken (an older one that arrives late is dropped). Hold the model in a
// shared_ptr: publications and measured durations reach it through a weak reference.
class HomeViewModel : public std::enable_shared_from_this<HomeViewModel> {
  public:
    using Files = std::vector<std::shared_ptr<File>>;
    using FilesHandler = std::function<void(const Files&)>;

    // Reads the stored order ("selectedSortCriteria", else date) and direction ("isAscending", else
    // ascending). Lists nothing.
    HomeViewModel();

    FilesHandler onLocalFilesChanged;
    FilesHandler onICloudFilesChanged;
    // The filtered lists changed with the search text.
    std::function<void()> onSearchResultsChanged;
    // The duration of the file at that path arrived; rows showing it are out of date.
    std::function<void(const std::string& path)> onDurationMeasured;
    // Set by the home screen; the model never reports through it.
    std::function<void(const std::string&)> onError;

    Files localFiles;
    Files iCloudFiles;
    SortCriteria lastSortCriteria = SortCriteria::date;
    bool lastSortAscending = true;
    // The text of the active search; "" while no search is active.
    std::string searchText;
    // Both lists reduced to the names (without extension) containing searchText, case ignored; kept up
    // to date as the lists change.
    Files filteredLocalFiles;
    Files filteredICloudFiles;

    bool isSearching() const { return !searchText.empty(); }
    // Filters both lists anew and calls onSearchResultsChanged.
    void setSearchText(const std::string& text);

    // Lists the documents folder, sorts, and calls onLocalFilesChanged at once.
    void loadLocalFiles();
    // The same, except that the entries of the last listing are kept (their attributes not read again,
    // no "Loaded files" line) when the folder's times say no entry was added, removed or renamed since
    // (times of the last two seconds say nothing: the folder is listed).
    // For a listing a moment after the last, when no file can have changed in place: the screen's as it
    // first appears, right after the one it made as it loaded.
    void reloadLocalFilesIfFolderChanged();
    // Lists the mirror folder on the calling thread; sorts, stores and calls onICloudFilesChanged later,
    // on the main queue, unless a listing started after this one has been published by then.
    void loadICloudFiles();
    // What moveToDeleted did: the files moved, in order, and the reason of each move that failed.
    struct TrashMoves {
        Files moved;
        std::vector<std::string> failures;
    };
    // Moves each file (of the documents folder or the mirror) into the trash under its name, or beside one
    // of the same name under a numbered name (freePathInFolder): nothing in the trash is ever replaced. A
    // move that fails writes "Move failed: " and why. Then lists the documents folder once, and the
    // mirror too when a file was listed there, moved or not.
    TrashMoves moveToDeleted(const Files& files);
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

    // What a row says about the file. The duration comes from what has been measured; one not known yet
    // is measured off the main thread and announced through onDurationMeasured.
    FileRowTexts rowTexts(const File& file);

  private:
    RenameOutcome rename(const Files& listed, const std::string& folder, const std::string& path,
                         const std::string& newName);
    void publishICloudFiles(std::uint64_t generation, std::vector<SortableFile> entries);
    // Takes the files of the local entries, filters them and calls onLocalFilesChanged.
    void publishLocalFiles();
    void filter();

    std::vector<SortableFile> localEntries_;
    // The documents folder's times as the last listing began; none when they were too recent to tell.
    std::optional<std::pair<Date, Date>> lastListingFolderTimes_;
    std::vector<SortableFile> iCloudEntries_;
    // Mirror listings started (any thread) and the newest one published (main thread).
    std::atomic<std::uint64_t> iCloudListingsStarted_ = 0;
    std::uint64_t newestICloudListingPublished_ = 0;
    std::shared_ptr<RecordingDurations> durations_;
};

#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Result.h"

#include <optional>
#include <string>
#include <vector>

// The data folder, always an absolute path: --home DIR, else $QUORVANE_HOME, else $XDG_DATA_HOME/quorvane
// (only when that is absolute, as the base-directory rules say), else HOME/.local/share/quorvane, where
// HOME is $HOME when it is absolute, else the home the password database gives the user. An error when
// none of these names a folder, and for an empty --home (which names none).
Result<std::string> resolveDataFolder(const std::optional<std::string>& home);

// Where the data folder's path came from: named by the person starting the device (--home,
// $QUORVANE_HOME), or the standard place under the user's home.
enum class DataFolderOrigin { named, standard };
DataFolderOrigin dataFolderOrigin(const std::optional<std::string>& home);

// A data folder held by one device: kernel locks (flock) on the folder itself and on its Device.lock for as
// long as this lives, and on each folder of its own in it that exists (Documents always), wherever it
// leads: one another data folder leads to as well (a link, a bind mount) is held by one device at a time.
// Removing or replacing Device.lock does not let go of the folder's own lock; the kernel lets go of both when
// the process ends, however it ends, so a killed device leaves nothing that refuses the next one. While it
// lives, the folder is the process's HeldDataFolder: nothing makes it again at its path once it moved away
// or was removed, and nothing is written there unless the path still leads to it.
class DataFolderHold {
  public:
    DataFolderHold(FileDescriptor folder, FileDescriptor lock, std::vector<FileDescriptor> folders = {})
        : folder_(std::move(folder)), lock_(std::move(lock)), folders_(std::move(folders)) {}
    DataFolderHold(DataFolderHold&&) noexcept = default;
    DataFolderHold& operator=(DataFolderHold&&) = delete;
    ~DataFolderHold();

    // Holds the folder at entry of the data folder at path too (one made since), when there is one there
    // and this does not hold it already; refused, naming it, when another device holds it.
    Result<void> holdFolder(const std::string& path, const std::string& entry);

  private:
    FileDescriptor folder_;
    FileDescriptor lock_;
    std::vector<FileDescriptor> folders_;
};

inline constexpr const char* dataFolderLockName = "Device.lock";

// The entries of the data folder that are the device's own (its folders and stores), relative to it.
// Folders the user makes under Documents are the user's and not among them.
const std::vector<std::string>& dataFolderOwnEntries();

// Whether the data folder can be trusted on a machine shared with others, as ssh judges its own folder:
// the folder and each of its own entries that exists (for a link, its target) must belong to this user
// and be writable by no group and no other user, and a link among them must be this user's too. Only
// looks: nothing in the folder is read, written or removed. The error is one line naming the path, its
// owner and mode, and what to do.
Result<void> judgeDataFolder(const std::string& path);

// The first step of every start, before anything in the folder is touched: creates the data folder when
// it is missing (its own alone, 0700, as a phone's sandbox is), judges it (judgeDataFolder), holds it for
// this device, then creates its documents folder; the application makes the special folders inside at
// start-up. A folder that is not to be trusted, or that another program holds, is refused before anything
// in it is made, read or written, naming the folder. The error names the folder that could not be made.
// The missing folders of a standard path, the data folder's included, are made only inside folders the
// running user owns (root with another user's HOME makes nothing of root's in that user's home): else the
// start is refused, naming the folder. Once held, the folder moving away or being removed is told once on
// stderr, as what it is.
// Clearing what an earlier run left belongs after this step.
Result<DataFolderHold> prepareDataFolder(const std::string& path,
                                         DataFolderOrigin origin = DataFolderOrigin::named);

// The console lines go to the data folder's Console.log, and to stderr as well only when verbose (the
// person asked for them there): they name recordings, which must not show above the passcode lock. When
// the file cannot be opened, one line on stderr says so and the lines are dropped.
void writeConsoleInDataFolder(const std::string& path, bool verbose);

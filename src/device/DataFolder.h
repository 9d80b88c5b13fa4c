#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Result.h"

#include <optional>
#include <string>

// The data folder, always an absolute path: --home DIR, else $QUORVANE_HOME, else $XDG_DATA_HOME/quorvane
// (only when that is absolute, as the base-directory rules say), else HOME/.local/share/quorvane, where
// HOME is $HOME when it is absolute, else the home the password database gives the user. An error when
// none of these names a folder, and for an empty --home (which names none).
Result<std::string> resolveDataFolder(const std::optional<std::string>& home);

// A data folder held by one device: a kernel lock (flock) on its Device.lock for as long as this lives.
// The kernel lets go of it when the process ends, however it ends, so a killed device leaves nothing that
// refuses the next one.
class DataFolderHold {
  public:
    explicit DataFolderHold(FileDescriptor lock) : lock_(std::move(lock)) {}

  private:
    FileDescriptor lock_;
};

inline constexpr const char* dataFolderLockName = "Device.lock";

// Creates the data folder when it is missing (its own alone, 0700, as a phone's sandbox is), holds it for
// this device, then creates its documents folder; the application makes the special folders inside at
// start-up. A folder another device holds is refused before anything in it is made or written, naming
// the folder. The error names the path that could not be made.
Result<DataFolderHold> prepareDataFolder(const std::string& path);

// The console lines go to the data folder's Console.log, and to stderr as well only when verbose (the
// person asked for them there): they name recordings, which must not show above the passcode lock. When
// the file cannot be opened, one line on stderr says so and the lines are dropped.
void writeConsoleInDataFolder(const std::string& path, bool verbose);

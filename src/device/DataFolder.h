#pragma once

#include "platform/foundation/Result.h"

#include <optional>
#include <string>

// The data folder: --home DIR, else $QUORVANE_HOME, else $XDG_DATA_HOME/quorvane, else
// ~/.local/share/quorvane.
std::string resolveDataFolder(const std::optional<std::string>& home);

// Creates the data folder and its documents layout (Documents, Documents/ICloud, Documents/Deleted).
// The error names the path that could not be made.
Result<void> prepareDataFolder(const std::string& path);

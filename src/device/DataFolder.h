#pragma once

#include "platform/foundation/Result.h"

#include <optional>
#include <string>

// The data folder, always an absolute path: --home DIR, else $QUORVANE_HOME, else $XDG_DATA_HOME/quorvane
// (only when that is absolute, as the base-directory rules say), else HOME/.local/share/quorvane, where
// HOME is $HOME when it is absolute, else the home the password database gives the user. An error when
// none of these names a folder.
Result<std::string> resolveDataFolder(const std::optional<std::string>& home);

// Creates the data folder and its documents folder, as a phone gives every application one; the
// application makes the special folders inside at start-up. The error names the path that could not be
// made.
Result<void> prepareDataFolder(const std::string& path);

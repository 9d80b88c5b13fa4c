#pragma once

#include <sys/types.h>

// What the application makes in its data folder is its owner's alone, as everything in a phone's sandbox
// is: folders 0700, files 0600. What it writes outside the data folder (a picture asked for) is not.
inline constexpr mode_t privateFolderMode = 0700;
inline constexpr mode_t privateFileMode = 0600;

#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"

#include <string>

// Writes the bytes into folder under name without ever replacing a file: first to a hidden file in the
// folder, then moved in one step to the first free name (freePathInFolder: "name 1.mp3", ...); a name
// taken meanwhile is asked for again. Gives the path written, or the error after which nothing of the
// bytes is left behind (a name safeJoin refuses is such an error).
Result<std::string> saveUnderFreeName(const std::string& folder, const std::string& name, const Data& bytes);

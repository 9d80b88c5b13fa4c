#pragma once

#include "platform/foundation/Result.h"

#include <string>

// Puts a finished download (a temporary file) into folder under name without ever replacing a file:
// first into the folder under a hidden name (a copy when the temporary file lies on another file system),
// then renamed in one step to the first free of name, "stem 1.ext", "stem 2.ext", ... (freePathInFolder),
// so no half-written file shows under a real name. A name safeJoin refuses fails before anything is
// written. Returns the path written; on failure nothing is left behind but the temporary file.
Result<std::string> keepDownloadedFile(const std::string& temporaryPath, const std::string& folder,
                                       const std::string& name);

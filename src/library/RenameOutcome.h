#pragma once

#include <string>

enum class RenameStatus {
    renamed,
    notListed,   // the path is not an entry of the list the rename was asked on
    invalidName, // the new name would leave the folder or names nothing
    nameTaken,   // something already exists under the new name; nothing was touched
    moveFailed,  // the file system refused the move; errorDescription says why
};

// What a rename of the library did. The caller tells the user "File Exists" for nameTaken and shows the
// "Error" alert with errorDescription for moveFailed.
struct RenameOutcome {
    RenameStatus status;
    std::string formerName;       // renamed: the entry's former file name with its extension
    std::string newPath;          // renamed: the full new path
    std::string errorDescription; // moveFailed
};

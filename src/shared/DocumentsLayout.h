#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where recordings live and which entries each folder lists. Recordings and user folders lie in the
// documents folder; "ICloud" inside it mirrors the iCloud documents and "Deleted" inside it is the trash.
// A name that came from a user or a server is joined to one of these folders only through safeJoin
// (platform/foundation/SafeJoin.h), directly or through freePathInFolder.

// The first documents folder of the user domain; "" when there is none. Computed once, on first use.
const std::string& documentsPath();
// The documents folder with "ICloud" appended.
const std::string& iCloudFolderPath();
// The trash: the documents folder with "Deleted" appended.
const std::string& deletedFolderPath();

// The documents folder's list leaves out, by the name without extension, hidden entries, the special
// folders and ".DS_Store" (so a recording named Deleted.mp3 is not listed either).
bool isListedInDocuments(const std::string& nameWithExtension);
// The mirror's list leaves out the special names as whole names, and hidden entries.
bool isListedInICloudFolder(const std::string& nameWithExtension);
// The trash lists everything but ".DS_Store" and hidden entries.
bool isListedInTrash(const std::string& nameWithExtension);

// Where a file called name can be put in folder without replacing anything: folder/name when nothing is
// there (a dangling link counts as something), else the first free of "stem 1.ext", "stem 2.ext", ...
// (only the last extension is kept apart: "a.tar 1.gz"; a name without one gets "notes 1"; another
// separator than the space gives "stem_1.ext"). None for
// a name safeJoin refuses, or when no free name is found. The name is free when asked; a caller that
// writes it later uses a no-replace move or an exclusive create, and asks again if it lost the race.
std::optional<std::string> freePathInFolder(const std::string& folder, const std::string& name,
                                            std::string_view numberSeparator = " ");

#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Result.h"

#include <optional>
#include <string>
#include <sys/types.h>

// A file written before it has its name, so no listing shows it (and no kill leaves it behind under that
// name) until it holds something: unnamed in its folder where the file system allows (O_TMPFILE), else
// under a hidden name of its own (".recording-…", which the lists leave out). giveName then links it
// under the name wanted, or the first free "stem_1.ext", "stem_2.ext", ..., never replacing anything.
//
// Protocol: create; write through descriptor(); giveName at most once. One thread at a time. A hidden
// name it made and never gave up is removed with it.
class UnlistedFile {
  public:
    // Removes the hidden files that recordings cut short (a kill, a power loss) left in folder, which only
    // this application's own recordings make; what is removed is told on the console. For a folder no other
    // process of this application writes in.
    static void removeLeftovers(const std::string& folder);

    // An empty file in the folder of path, with its mode; errors name path's last component.
    static Result<UnlistedFile> create(const std::string& path, mode_t mode);
    ~UnlistedFile();
    UnlistedFile(UnlistedFile&& other) noexcept;
    UnlistedFile& operator=(UnlistedFile&&) = delete;
    UnlistedFile(const UnlistedFile&) = delete;
    UnlistedFile& operator=(const UnlistedFile&) = delete;

    // A descriptor of the file, opened for writing, for the caller to keep.
    Result<FileDescriptor> descriptor() const;
    // The path the file now has.
    Result<std::string> giveName(const std::string& path);

  private:
    UnlistedFile(FileDescriptor file, std::optional<std::string> hiddenPath)
        : file_(std::move(file)), hiddenPath_(std::move(hiddenPath)) {}
    // Puts the file at path; false with errno when it cannot (EEXIST: the name is taken).
    bool linkAs(const std::string& path);

    FileDescriptor file_;
    // None for an unnamed file.
    std::optional<std::string> hiddenPath_;
};

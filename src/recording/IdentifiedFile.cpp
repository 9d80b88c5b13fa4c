/*
 * A path is tied to one file by the device and inode read from a descriptor that stays open, and
 * every later check compares a fresh fstat or lstat with them. Reopening at the path succeeds only
 * when the path still leads to that same file. whereabouts tells apart four cases: the file is
 * still at its path, another file is there, the file was unlinked, or the name is gone while the
 * file lives on elsewhere. remove unlinks only after that check.
 */
#include "recording/IdentifiedFile.h"

#include "platform/foundation/RegularFile.h"
#include "platform/foundation/URL.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Result<IdentifiedFile> IdentifiedFile::open(const std::string& path) {
    auto opened = openRegularFile(path, O_RDONLY);
    if (!opened) return opened.error();
    return hold(std::move(*opened), path);
}

Result<IdentifiedFile> IdentifiedFile::hold(FileDescriptor descriptor, const std::string& path) {
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0)
        return errorFromErrno("Cannot read " + lastPathComponent(path), errno);
    IdentifiedFile file;
    file.path_ = path;
    // The shared descriptor keeps the one file open until the last copy goes, so its inode cannot
    // be handed to another file meanwhile.
    file.file_ = std::make_shared<const FileDescriptor>(std::move(descriptor));
    file.device_ = status.st_dev;
    file.inode_ = status.st_ino;
    return file;
}

// Both numbers must match, because inode numbers repeat across file systems.
bool IdentifiedFile::isFileAt(int descriptor) const {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && status.st_dev == device_ && status.st_ino == inode_;
}

IdentifiedFile::Whereabouts IdentifiedFile::whereabouts() const {
    struct stat status {};
    // lstat compares a symbolic link at the path as itself, and being a different inode it reads
    // as replaced.
    if (::lstat(path_.c_str(), &status) == 0)
        return status.st_dev == device_ && status.st_ino == inode_ ? Whereabouts::atItsPath
                                                                   : Whereabouts::replaced;
    struct stat held {};
    // With nothing at the path, a link count of zero means the held file was unlinked; otherwise
    // it still has a name somewhere else.
    return ::fstat(file_->get(), &held) == 0 && held.st_nlink == 0 ? Whereabouts::deleted
                                                                   : Whereabouts::movedAway;
}

Result<std::optional<FileDescriptor>> IdentifiedFile::openAtItsPath(int flags) const {
    // A link at the path is another file (whereabouts looks at the path itself too), never followed.
    auto opened = openRegularFile(path_, flags | O_NOFOLLOW);
    if (!opened && opened.error().code == ELOOP) return std::optional<FileDescriptor>();
    if (!opened) return opened.error();
    // What was opened is compared, so a file swapped in before the open is still caught, whatever
    // happens at the path afterwards.
    if (!isFileAt(opened->get())) return std::optional<FileDescriptor>();
    return std::optional(std::move(*opened));
}

Result<FileDescriptor> IdentifiedFile::openItself(int flags, const std::string& what) const {
    const auto elsewhere = [&](Whereabouts where) {
        return Error{lastPathComponent(path_) + " " + whereaboutsText(where, what), ENOENT};
    };
    auto opened = openAtItsPath(flags);
    // ENOENT becomes deleted or moved away by whereabouts, and the error keeps the ENOENT code so
    // callers can still test for it.
    if (!opened && opened.error().code == ENOENT) return elsewhere(whereabouts());
    if (!opened) return opened.error();
    if (!*opened) return elsewhere(Whereabouts::replaced);
    return std::move(**opened);
}

std::string IdentifiedFile::whereaboutsText(Whereabouts whereabouts, const std::string& what) {
    switch (whereabouts) {
    case Whereabouts::atItsPath:
        return "is where it was";
    case Whereabouts::replaced:
        return "was replaced by another file while it was being " + what + "; that file is left as it is";
    case Whereabouts::movedAway:
        return "was moved away while it was being " + what;
    case Whereabouts::deleted:
        return "was deleted while it was being " + what;
    }
    // Reached only by a value outside the four enumerators.
    return {};
}

Result<std::string> IdentifiedFile::remove(const std::string& what) const {
    const std::string name = lastPathComponent(path_);
    // Looked at just before: no call removes a name only while it leads to a given file.
    if (const auto where = whereabouts(); where != Whereabouts::atItsPath)
        return name + " " + whereaboutsText(where, what) +
               (where == Whereabouts::replaced ? "" : "; nothing was removed");
    // The check above and this unlink are separate calls, so the name is removed as it stands at
    // this moment.
    if (::unlink(path_.c_str()) != 0) return errorFromErrno("Cannot remove " + name, errno);
    return name + " was removed";
}

#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Result.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

// A file known by what it is (device and inode), not by its path: it is held open, so no other file can
// take its identity, and what acts on it through its path acts only while the path still leads to it.
// Another program may move it away, delete it or put another file at its name meanwhile; that is told, and
// nothing is done to whatever else stands there. Copies share the one descriptor.
class IdentifiedFile {
  public:
    enum class Whereabouts { atItsPath, replaced, movedAway, deleted };

    // The regular file at path, opened for reading.
    static Result<IdentifiedFile> open(const std::string& path);
    // The file open at descriptor (which is kept), known from now on by path.
    static Result<IdentifiedFile> hold(FileDescriptor descriptor, const std::string& path);

    const std::string& path() const { return path_; }
    int descriptor() const { return file_->get(); }
    bool isFileAt(int descriptor) const;
    Whereabouts whereabouts() const;
    // The file at its path opened with flags, when it is this one; none when another file (a link among
    // them, which is never followed) stands there.
    // Fails (ENOENT among others) when nothing can be opened there.
    Result<std::optional<FileDescriptor>> openAtItsPath(int flags) const;
    // The file at its path opened with flags, when it is this one; else fails, saying what became of it
    // (what, the situation, as in whereaboutsText).
    Result<FileDescriptor> openItself(int flags, const std::string& what) const;
    // What became of the file, when it is not at its path, as the end of a sentence about it: "was
    // deleted while it was being recorded" and so on, what (the situation) filled in.
    static std::string whereaboutsText(Whereabouts whereabouts, const std::string& what);
    // Takes the file away from its path, when the path still leads to it; a sentence for the console
    // either way (done, or what became of it and that nothing was removed).
    Result<std::string> remove(const std::string& what) const;

  private:
    std::string path_;
    std::shared_ptr<const FileDescriptor> file_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The size declared for a body before it came (the lowest of those given holds) and the count that has
// come: a body that would pass it is refused whole. The one rule every download's bytes meet, in a file
// (DownloadFile) or handed on (a connection's file transfer).
class DeclaredSizeBound {
  public:
    void limitTo(std::uint64_t declaredBytes);
    std::optional<std::uint64_t> limit() const { return limit_; }
    // Counts length more bytes, or refuses them (code DownloadFile::pastDeclaredSize, the words of
    // bytesArrivedOfDeclared) when they would pass the limit.
    Result<void> admit(std::size_t length);
    std::uint64_t admitted() const { return admitted_; }

  private:
    std::optional<std::uint64_t> limit_;
    std::uint64_t admitted_ = 0;
};

// The one place a download's body is written: a file in the folder it is meant for, with no name while its
// bytes come (O_TMPFILE), so a download cut short by a failure, a quit, a signal or a kill leaves nothing
// behind. It takes no byte past the size declared before the body (the listing's, the answer's length, a
// result header's): such bytes end the download, as a write that fails does, and neither is retried.
// Where the folder's file system has no unnamed files, the file has a hidden name of the road "download"
// (transientFileName) from the start, which removeUnfinishedDownloads clears at the next start.
//
// Protocol: create(), limitTo() whenever a size is declared (the lowest holds), append() the body as it
// comes, then keep() once whole. Destroying it before keep() leaves nothing. One thread at a time.
class DownloadFile {
  public:
    // The error code of append() for bytes past the declared size; any other code is the write's errno.
    static constexpr int pastDeclaredSize = 0x4442;

    static Result<DownloadFile> create(const std::string& folder);
    DownloadFile(DownloadFile&& other) noexcept;
    DownloadFile& operator=(DownloadFile&&) = delete;
    DownloadFile(const DownloadFile&) = delete;
    ~DownloadFile();

    void limitTo(std::uint64_t declaredBytes) { bound_.limitTo(declaredBytes); }
    std::optional<std::uint64_t> limit() const { return bound_.limit(); }
    // Writes all of bytes (EINTR retried), or none of them when they would pass the limit. After an error
    // every later append fails with it.
    Result<void> append(const void* bytes, std::size_t length);
    std::uint64_t size() const { return size_; }
    const std::string& folder() const { return folder_; }

    // Gives the whole file a hidden free name (transientFileName) in its folder and hands it over: the
    // name is the caller's to land or remove.
    Result<std::string> keep();
    // Gives the whole file the name path (in its folder), never replacing a file (EEXIST).
    Result<void> keepAs(const std::string& path);

    // Whether new files are unnamed where the file system allows it; tests turn it off to try the named
    // form.
    static void setUnnamedFilesAllowed(bool allowed);

  private:
    DownloadFile(std::string folder, FileDescriptor descriptor, std::string namedPath);

    std::string folder_;
    FileDescriptor descriptor_;
    // The fallback's name; "" for an unnamed file or once kept.
    std::string namedPath_;
    DeclaredSizeBound bound_;
    std::uint64_t size_ = 0;
    std::optional<Error> failure_;
};

// The words for a download whose size is not the declared one: "N bytes arrived of the M the server
// declared" (arrived is a count or "no").
std::string bytesArrivedOfDeclared(std::string_view arrived, std::uint64_t declared);

// Removes what an unfinished download of an earlier run left in folder and the folders below it: files of
// exactly the shape transientFileName gives (isTransientFileName), this user's regular files only; links
// are not followed. Each is told on the console, named from folder's own name down. Call at start, before
// any download begins, only on a folder that is the application's own. Returns how many files went.
std::size_t removeUnfinishedDownloads(const std::string& folder);

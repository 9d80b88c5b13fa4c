#include "recording/ContinuedFileBackup.h"

#include "platform/foundation/RegularFile.h"
#include "platform/foundation/URL.h"
#include "recording/FileRange.h"
#include "recording/Mp3FileLayout.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

Result<ContinuedFileBackup> ContinuedFileBackup::take(const std::string& path) {
    return take(path, nullptr);
}

Result<ContinuedFileBackup> ContinuedFileBackup::take(const std::string& path, const Mp3FileLayout& layout) {
    return take(path, &layout);
}

Result<ContinuedFileBackup> ContinuedFileBackup::take(const std::string& path, const Mp3FileLayout* known) {
    const std::string name = lastPathComponent(path);
    auto opened = IdentifiedFile::open(path);
    if (!opened) return opened.error();
    ContinuedFileBackup backup;
    backup.file_ = std::move(*opened);
    struct stat status {};
    if (::fstat(backup.file_->descriptor(), &status) != 0)
        return errorFromErrno("Cannot read " + name, errno);
    backup.length_ = static_cast<std::uint64_t>(status.st_size);
    // A layout read before is the file's only while it still describes the file held open: another file
    // of the same length put at the path meanwhile would have its header and tail taken from the first.
    const auto describesHeld = [&] {
        auto same = known->describes(path, backup.file_->descriptor());
        return same && *same;
    };
    auto layout = known && describesHeld() ? Result<Mp3FileLayout>(*known) : Mp3FileLayout::read(path);
    if (!layout) return backup;
    if (layout->infoTag) backup.pieces_.push_back({layout->streamStart, layout->infoTag->original()});
    // Of zeros after the audio only the first are kept, where the continuation's first frame lands, to tell
    // whether it wrote there; all come back by the length.
    const std::uint64_t zerosKept = std::min(layout->zerosAfterAudio, Mp3FileLayout::zerosLookedAt);
    if (layout->zerosAfterAudio > 0) backup.zerosFrom_ = layout->audioEnd;
    Piece tail{layout->audioEnd,
               std::vector<std::uint8_t>(static_cast<std::size_t>(backup.length_ - layout->audioEnd -
                                                                  layout->zerosAfterAudio + zerosKept))};
    auto got =
        readFileRange(backup.file_->descriptor(), tail.offset, tail.bytes.data(), tail.bytes.size(), name);
    if (!got) return got.error();
    tail.bytes.resize(*got);
    backup.pieces_.push_back(std::move(tail));
    backup.layout_ = std::move(*layout);
    return backup;
}

Result<std::string> ContinuedFileBackup::restore() const {
    const std::string name = lastPathComponent(file_->path());
    const auto leftAsRecorded = [&name](const Error& error) {
        return Error{"Cannot put " + name + " back as it was (" + error.localizedDescription +
                         "): it is left as the recording made it",
                     error.code};
    };
    const auto elsewhere = [&name](IdentifiedFile::Whereabouts where) {
        return name + " " + IdentifiedFile::whereaboutsText(where, "continued") +
               (where == IdentifiedFile::Whereabouts::replaced ? "" : "; nothing was put back");
    };
    auto present = file_->openAtItsPath(O_RDONLY);
    if (!present && present.error().code == ENOENT) return elsewhere(file_->whereabouts());
    if (!present) return leftAsRecorded(present.error());
    if (!*present) return elsewhere(IdentifiedFile::Whereabouts::replaced);
    struct stat status {};
    if (::fstat(file_->descriptor(), &status) != 0)
        return leftAsRecorded(errorFromErrno("Cannot read " + name, errno));

    // Only what differs is written, so a file the recording left as it was is not touched at all. The zeros
    // after the audio are not written: they come back as the length, a hole staying a hole.
    const auto length = static_cast<std::uint64_t>(status.st_size);
    std::vector<const Piece*> changed;
    bool zerosChanged = false;
    for (const auto& piece : pieces_) {
        std::vector<std::uint8_t> now(piece.bytes.size());
        auto got = readFileRange(file_->descriptor(), piece.offset, now.data(), now.size(), name);
        if (!got) return leftAsRecorded(got.error());
        now.resize(*got);
        if (now == piece.bytes) continue;
        if (zerosFrom_ && piece.offset == *zerosFrom_)
            zerosChanged = true;
        else
            changed.push_back(&piece);
    }
    if (changed.empty() && !zerosChanged && length == length_)
        return name + " is as it was before the recording";
    auto writable = file_->openAtItsPath(O_WRONLY);
    if (!writable) return leftAsRecorded(writable.error());
    if (!*writable) return elsewhere(IdentifiedFile::Whereabouts::replaced);
    const FileDescriptor file = std::move(**writable);
    // Room for the bytes written back: the tail, when it is no zeros, reaches the old length.
    if (!zerosFrom_ && length < length_) {
        if (auto room = reserveFileRoom(file.get(), length_, name); !room)
            return leftAsRecorded(room.error());
    }
    bool wrote = false;
    const auto leftPartly = [&](const Error& error) {
        return wrote ? Error{"Cannot put " + name + " back as it was (" + error.localizedDescription +
                                 "): only part of it is put back",
                             error.code}
                     : leftAsRecorded(error);
    };
    for (const Piece* piece : changed) {
        std::size_t done = 0;
        while (done < piece->bytes.size()) {
            const ssize_t written =
                ::pwrite(file.get(), piece->bytes.data() + done, piece->bytes.size() - done,
                         static_cast<off_t>(piece->offset + done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0)
                return leftPartly(errorFromErrno("Cannot write " + name, written < 0 ? errno : EIO));
            done += static_cast<std::size_t>(written);
            wrote = true;
        }
    }
    // Cut only once what must stand before the cut is back.
    const auto setLength = [&](std::uint64_t to) -> Result<void> {
        while (::ftruncate(file.get(), static_cast<off_t>(to)) != 0) {
            if (errno != EINTR) return errorFromErrno("Cannot set the length of " + name, errno);
        }
        wrote = true;
        return {};
    };
    if (zerosFrom_) {
        // What the recording wrote among the zeros goes, then the zeros come back up to the old length.
        if (auto cut = setLength(*zerosFrom_); !cut) return leftPartly(cut.error());
        if (auto back = setLength(length_); !back)
            return Error{"Cannot put " + name + " back as it was (" + back.error().localizedDescription +
                             "): its audio is back as it was, without the " +
                             std::to_string(length_ - *zerosFrom_) + " bytes of zeros that followed it",
                         back.error().code};
    } else if (length > length_) {
        if (auto cut = setLength(length_); !cut) return leftPartly(cut.error());
    }
    while (::fsync(file.get()) != 0) {
        if (errno != EINTR) return leftPartly(errorFromErrno("Cannot save " + name + " to the disk", errno));
    }
    return name + " is back as it was before the recording";
}

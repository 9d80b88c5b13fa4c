#include "recording/ContinuedFileBackup.h"

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/URL.h"
#include "recording/AppendingFile.h"
#include "recording/FileRange.h"
#include "recording/Mp3FileLayout.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

Result<ContinuedFileBackup> ContinuedFileBackup::take(const std::string& path) {
    const std::string name = lastPathComponent(path);
    auto opened = openRegularFile(path, O_RDONLY);
    if (!opened) return opened.error();
    const FileDescriptor file = std::move(*opened);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return errorFromErrno("Cannot read " + name, errno);
    ContinuedFileBackup backup;
    backup.path_ = path;
    backup.length_ = static_cast<std::uint64_t>(status.st_size);
    auto layout = Mp3FileLayout::read(path);
    if (!layout) return backup;
    if (layout->infoTag) backup.pieces_.push_back({layout->streamStart, layout->infoTag->original()});
    Piece tail{layout->audioEnd,
               std::vector<std::uint8_t>(static_cast<std::size_t>(backup.length_ - layout->audioEnd))};
    auto got = readFileRange(file.get(), tail.offset, tail.bytes.data(), tail.bytes.size(), name);
    if (!got) return got.error();
    tail.bytes.resize(*got);
    backup.pieces_.push_back(std::move(tail));
    return backup;
}

Result<void> ContinuedFileBackup::restore() const {
    auto file = AppendingFile::open(path_);
    if (!file) return file.error();
    if (auto cut = file->cutBackTo(length_); !cut) return cut;
    for (const auto& piece : pieces_) {
        if (auto written = file->writeAt(piece.offset, piece.bytes); !written) return written;
    }
    return {};
}

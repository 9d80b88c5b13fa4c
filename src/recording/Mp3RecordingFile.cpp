#include "recording/Mp3RecordingFile.h"

#include "platform/foundation/PrivateModes.h"
#include "platform/foundation/URL.h"

#include <cerrno>
#include <fcntl.h>

Result<std::unique_ptr<Mp3RecordingFile>> Mp3RecordingFile::create(const std::string& path) {
    auto unlisted = UnlistedFile::create(path, privateFileMode);
    if (!unlisted) return unlisted.error();
    auto descriptor = unlisted->descriptor();
    if (!descriptor) return descriptor.error();
    auto file = AppendingFile::adopt(std::move(*descriptor), lastPathComponent(path));
    if (!file) return file.error();
    std::unique_ptr<Mp3RecordingFile> recording(new Mp3RecordingFile(std::move(*file), std::nullopt));
    recording->unlisted_.emplace(std::move(*unlisted));
    recording->wantedPath_ = path;
    return recording;
}

Result<std::unique_ptr<Mp3RecordingFile>> Mp3RecordingFile::open(const std::string& path,
                                                                 const Mp3FileLayout* known) {
    auto file = AppendingFile::open(path);
    if (!file) return file.error();
    std::optional<Mp3FileLayout> layout;
    if (file->end() > 0) {
        auto described = known ? known->describes(path, file->descriptor()) : Result<bool>(false);
        if (!described) return described.error();
        if (*described) {
            layout = *known;
        } else {
            auto read = Mp3FileLayout::read(path);
            if (!read) return read.error();
            layout = std::move(*read);
        }
        file->setTrailer(layout->trailingTags);
        // A cut-off frame, and zeros after the audio, stay until the first new frame replaces them.
        if (layout->audioEnd < file->end())
            file->setEnd(layout->audioEnd, layout->cutOffFrame, layout->zerosAfterAudio);
    }
    std::unique_ptr<Mp3RecordingFile> recording(new Mp3RecordingFile(std::move(*file), std::move(layout)));
    recording->path_ = path;
    return recording;
}

Mp3RecordingFile::Mp3RecordingFile(AppendingFile file, std::optional<Mp3FileLayout> layout)
    : file_(std::move(file)), layout_(std::move(layout)), segmentStart_(file_.end()) {
    if (!layout_) return;
    streamFormat_ = layout_->firstAudioFrame;
    // The music's checksum is stated true whatever the header said before (a killed continuation left it
    // stating the music before that one).
    musicChecksum_ = layout_->musicChecksum;
}

Result<void> Mp3RecordingFile::append(const Data& bytes) {
    if (failed_ || bytes.empty()) return {};
    walker_.feed(bytes);
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    // Bytes that are no frames (never from LAME) cannot wait for a frame's end: they go as they come.
    const std::uint64_t wholeEnd = walker_.lostStep() ? walker_.bytesFed() : walker_.wholeFramesEnd();
    const auto ready = static_cast<std::size_t>(wholeEnd - writtenEnd_);
    if (ready == 0) return {};
    if (!headerSilent_ && layout_ && layout_->infoTag) {
        // Silent before the first new frame lands, and on the disk before it: the old counts would be false.
        // Only once the frame has room: a disk that is full already leaves the header as it was.
        if (auto room = file_.reserve(ready); !room) {
            failed_ = true;
            return room;
        }
        headerSilent_ = true;
        auto silenced = file_.writeAt(layout_->streamStart, layout_->infoTag->silent());
        if (silenced) silenced = file_.synchronize();
        if (!silenced) {
            failed_ = true;
            return silenced;
        }
    }
    if (auto written = file_.append(pending_.data(), ready); !written) {
        // The file is as it was before this call: what the stream had whole stays.
        failed_ = true;
        return written;
    }
    if (unlisted_ && walker_.wholeFrames() >= fewestFramesNamed) {
        // Enough frames are in: the file takes its name.
        auto named = unlisted_->giveName(wantedPath_);
        if (!named) {
            failed_ = true;
            return named.error();
        }
        path_ = *named;
        unlisted_.reset();
    }
    if (musicChecksum_) musicChecksum_ = mp3Checksum(std::span(pending_).first(ready), *musicChecksum_);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(ready));
    writtenEnd_ = wholeEnd;
    writtenFrames_ = walker_.wholeFrames();
    return {};
}

Result<IdentifiedFile> Mp3RecordingFile::identify() const {
    if (!path_) return Error{"The new recording has no name yet"};
    FileDescriptor copy(::fcntl(file_.descriptor(), F_DUPFD_CLOEXEC, 0));
    if (!copy.isOpen()) return errorFromErrno("Cannot open " + lastPathComponent(*path_), errno);
    return IdentifiedFile::hold(std::move(copy), *path_);
}

Result<void> Mp3RecordingFile::finish() {
    // A part of a frame left over (never from a flushed LAME) is not written: the file keeps whole frames.
    pending_.clear();
    // Too short to be kept: the unlisted file goes with what it holds.
    unlisted_.reset();
    if (!path_) return {};
    if (!headerSilent_) return file_.synchronize();
    // The frames are on the disk before the header counts them.
    if (auto synchronized = file_.synchronize(); !synchronized) return synchronized;
    const std::uint64_t frames = layout_->wholeFrames - 1 + writtenFrames_;
    const std::uint64_t bytes = file_.end() - layout_->streamStart;
    if (writtenFrames_ == 0) {
        // No frame came (a full disk): the header goes back to what it was, byte for byte.
        if (auto written = file_.writeAt(layout_->streamStart, layout_->infoTag->original()); !written)
            return written;
    } else if (frames <= UINT32_MAX && bytes <= UINT32_MAX) {
        // The header's fields hold 32 bits; a longer stream leaves it silent.
        const auto header = layout_->infoTag->withTotals(static_cast<std::uint32_t>(frames),
                                                         static_cast<std::uint32_t>(bytes), musicChecksum_);
        if (auto written = file_.writeAt(layout_->streamStart, header); !written) return written;
    }
    return file_.synchronize();
}

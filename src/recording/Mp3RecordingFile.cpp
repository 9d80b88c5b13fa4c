#include "recording/Mp3RecordingFile.h"

Result<std::unique_ptr<Mp3RecordingFile>> Mp3RecordingFile::open(const std::string& path) {
    auto file = AppendingFile::open(path);
    if (!file) return file.error();
    std::optional<Mp3FileLayout> layout;
    if (file->end() > 0) {
        auto read = Mp3FileLayout::read(path);
        if (!read) return read.error();
        layout = std::move(*read);
        file->setTrailer(layout->id3v1Tag);
        if (layout->audioEnd < file->end()) {
            if (auto cut = file->cutBackTo(layout->audioEnd); !cut) return cut.error();
        }
    }
    return std::unique_ptr<Mp3RecordingFile>(new Mp3RecordingFile(std::move(*file), std::move(layout)));
}

Mp3RecordingFile::Mp3RecordingFile(AppendingFile file, std::optional<Mp3FileLayout> layout)
    : file_(std::move(file)), layout_(std::move(layout)), segmentStart_(file_.end()) {
    if (!layout_) return;
    streamFormat_ = layout_->firstAudioFrame;
    if (layout_->infoTag && layout_->infoTag->musicChecksumMatches(layout_->musicChecksum))
        musicChecksum_ = layout_->musicChecksum;
}

Result<void> Mp3RecordingFile::append(const Data& bytes) {
    if (failed_ || bytes.empty()) return {};
    if (auto written = file_.append(bytes.data(), bytes.size()); !written) {
        failed_ = true;
        // What the stream had whole stays; the part of a frame that made it to the disk goes. A file that
        // cannot be shortened (a device) keeps it: the write's failure is the one reported.
        (void)file_.cutBackTo(segmentStart_ + walker_.wholeFramesEnd());
        musicChecksum_.reset();
        return written;
    }
    walker_.feed(bytes);
    if (musicChecksum_) musicChecksum_ = mp3Checksum(bytes, *musicChecksum_);
    return {};
}

Result<void> Mp3RecordingFile::finish() {
    if (layout_ && layout_->infoTag) {
        const std::uint64_t frames = layout_->wholeFrames - 1 + walker_.wholeFrames();
        const std::uint64_t bytes = file_.end() - layout_->streamStart;
        // The header's fields hold 32 bits; a longer stream keeps what they said.
        if (frames <= UINT32_MAX && bytes <= UINT32_MAX) {
            const auto header = layout_->infoTag->withTotals(
                static_cast<std::uint32_t>(frames), static_cast<std::uint32_t>(bytes), musicChecksum_);
            if (auto written = file_.writeAt(layout_->streamStart, header); !written) return written;
        }
    }
    return file_.synchronize();
}

#include "platform/audio/Mp3FrameWalk.h"

#include "platform/foundation/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

// Read at a time; a frame is at most 1,441 bytes.
constexpr std::size_t blockBytes = 1 << 20;

// Kilobits per second by bitrate index 1 ... 14, for MPEG-1 and for MPEG-2 and 2.5.
constexpr int mpeg1Bitrates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int mpeg2Bitrates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// By sample-rate index, for MPEG-1; MPEG-2 halves them, MPEG-2.5 quarters them.
constexpr int mpeg1SampleRates[] = {44100, 48000, 32000};

std::optional<Mp3Frame> frameOf(const std::uint8_t* header) {
    if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0) return std::nullopt;
    const int version = (header[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (header[1] >> 1) & 3;   // 1 layer III
    const int bitrateIndex = header[2] >> 4;
    const int sampleRateIndex = (header[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || sampleRateIndex == 3)
        return std::nullopt;
    const bool mpeg1 = version == 3;
    const int kilobits = (mpeg1 ? mpeg1Bitrates : mpeg2Bitrates)[bitrateIndex - 1];
    Mp3Frame frame;
    frame.sampleRate = mpeg1SampleRates[sampleRateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    frame.samples = mpeg1 ? 1152 : 576;
    frame.bytes = (mpeg1 ? 144000 : 72000) * kilobits / frame.sampleRate + ((header[2] >> 1) & 1);
    for (int index = 0; index < 4; ++index)
        frame.header[index] = header[index];
    return frame;
}

} // namespace

bool walkMp3Frames(const std::string& path, std::int64_t first,
                   const std::function<bool(const Mp3Frame&)>& onFrame) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || first < 0) return false;
    const auto end = static_cast<std::int64_t>(status.st_size);
    std::vector<std::uint8_t> block(blockBytes);
    std::int64_t blockStart = first;
    std::int64_t blockEnd = first;
    for (std::int64_t position = first; position < end;) {
        if (end - position < 4) return false;
        // The block holds the header at position, or it is read again from there.
        if (position + 4 > blockEnd) {
            blockStart = blockEnd = position;
            const auto wanted =
                std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), end - position);
            while (blockEnd < position + 4) {
                const ssize_t got =
                    ::pread(file.get(), block.data() + (blockEnd - blockStart),
                            static_cast<std::size_t>(wanted - (blockEnd - blockStart)), blockEnd);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return false;
                blockEnd += got;
            }
        }
        auto frame = frameOf(block.data() + (position - blockStart));
        if (!frame || position + frame->bytes > end) return false;
        frame->position = position;
        if (!onFrame(*frame)) return false;
        position += frame->bytes;
    }
    return true;
}

#include "platform/audio/MediaDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/audio/MediaContentEnd.h"
#include "platform/audio/MediaPacketMapCache.h"
#include "platform/audio/Mp3FrameWalk.h"
#include "platform/foundation/ConcurrentPerform.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

Error ffmpegError(const std::string& action, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return Error{action + ": " + text, code};
}

// How far before the asked time a seek lands: a few MP3 frames, whose bit reservoir reaches back.
constexpr std::int64_t seekPrerollMicroseconds = 150000;

void closeInput(AVFormatContext** context);

struct FormatOwner {
    AVFormatContext* context = nullptr;
    ~FormatOwner() { closeInput(&context); }
};

// The packet map keeps every that-many packets; a decoder started part-way through goes that many entries
// further back, so it decodes between 8 and 16 MP3 frames it drops: more than the bit reservoir (at most
// 511 bytes back), the overlap of the transform and the synthesis filter reach.
constexpr std::int64_t mapEntryStride = 8;
constexpr std::ptrdiff_t primingMapEntries = 1;
// Below this many bytes, opening the file again (for a range, or to check its frames' headers) costs more
// than it saves: the demuxer reads the file in one pass.
constexpr std::int64_t smallestMappedRangeBytes = 4 << 20;
// How far a range reads into the next, to meet the frames the next one finds after its first packet.
constexpr std::int64_t mappedRangeOverlapBytes = 64 << 10;
// The start of a file the demuxer reads to check what the frames' headers say of it.
constexpr std::int64_t checkedStartBytes = 64 << 10;

// What must stay the same from one MP3 frame header to the next for the stream to keep its format: the
// version, layer, sample rate and whether it is one channel. None for a packet that is no MP3 frame.
std::optional<std::uint32_t> mp3FormatOf(const std::uint8_t* data, int size) {
    if (!data || size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) return std::nullopt;
    const bool mono = (data[3] >> 6) == 3;
    return (static_cast<std::uint32_t>(data[1] & 0x1E) << 8) | static_cast<std::uint32_t>(data[2] & 0x0C) |
           (mono ? 1u : 0u);
}

// Once for the process: our own errors say what failed, FFmpeg's chatter on stderr would only repeat it;
// and no allocation a file's header asks for passes a bound, so a header stating gigabytes (a RIFF chunk of
// 2 GB in a file of some hundred bytes) fails to open instead of taking that memory. The bound leaves room
// for the largest table a true file needs (an m4a's sample index: some tens of MB for a day of sound).
constexpr std::size_t largestLibraryAllocation = 256 << 20;
void setUpLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(largestLibraryAllocation);
    });
}

// The file as the demuxer reads it, through a descriptor of our own.
struct MediaInput {
    FileDescriptor file;
    std::int64_t size = 0;
    // Where the demuxer meets the end: the file's end, or a little after the content of a stream whose
    // demuxer looks for frames byte by byte (MediaContentEnd.h).
    std::int64_t end = 0;
    std::int64_t position = 0;
    // Where the content ends, when the demuxer looks for frames: handed to later looks at the same file.
    std::optional<FoundContentEnd> contentEnd;
};

int readInput(void* opaque, std::uint8_t* buffer, int size) {
    auto& input = *static_cast<MediaInput*>(opaque);
    const std::int64_t wanted = std::min<std::int64_t>(size, input.end - input.position);
    if (wanted <= 0) return AVERROR_EOF;
    ssize_t got = 0;
    do {
        got = ::pread(input.file.get(), buffer, static_cast<std::size_t>(wanted), input.position);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return AVERROR(errno);
    if (got == 0) return AVERROR_EOF;
    input.position += got;
    return static_cast<int>(got);
}

std::int64_t seekInput(void* opaque, std::int64_t offset, int whence) {
    auto& input = *static_cast<MediaInput*>(opaque);
    if (whence & AVSEEK_SIZE) return input.end;
    std::int64_t target = -1;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = input.position + offset;
        break;
    case SEEK_END:
        target = input.end + offset;
        break;
    default:
        break;
    }
    if (target < 0) return AVERROR(EINVAL);
    input.position = target;
    return target;
}

// The demuxers that find a stream's frames by looking for them byte by byte.
bool looksForFrames(const AVInputFormat* format) {
    return std::strcmp(format->name, "mp3") == 0 || std::strcmp(format->name, "aac") == 0;
}

// Closes a demuxer openInput opened, with the input it reads.
void closeInput(AVFormatContext** context) {
    if (!*context) return;
    AVIOContext* io = (*context)->pb;
    auto* input = static_cast<MediaInput*>((*context)->opaque);
    avformat_close_input(context);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
    delete input;
}

// Opens the file's demuxer. Only a regular file is handed to FFmpeg, which would wait for a FIFO's writer
// for good. FFmpeg's MP3 demuxer starts a checksum over everything read when it looks for an encoder's tag
// in the first frame and stops it only when it finds one; in a recording without that tag it would go on
// over every byte of the file, for nothing. contentEnd, where given, is the end of content an earlier opening
// found, taken while the file is unchanged.
Result<void> openInput(AVFormatContext** context, const std::string& path,
                       const FoundContentEnd* contentEnd = nullptr) {
    setUpLibrary();
    auto file = openRegularFile(path, O_RDONLY);
    if (!file) {
        const int code = file.error().code;
        return code == EINVAL ? Error{"Cannot open " + path + ": it is not a regular file", AVERROR(code)}
                              : ffmpegError("Cannot open " + path, AVERROR(code));
    }
    struct stat status {};
    if (::fstat(file->get(), &status) != 0) return ffmpegError("Cannot open " + path, AVERROR(errno));
    const auto size = static_cast<std::int64_t>(status.st_size);
    auto input = std::make_unique<MediaInput>(MediaInput{std::move(*file), size, size, 0, std::nullopt});
    constexpr int bufferBytes = 32 << 10;
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferBytes));
    AVIOContext* io =
        buffer ? avio_alloc_context(buffer, bufferBytes, 0, input.get(), readInput, nullptr, seekInput)
               : nullptr;
    *context = io ? avformat_alloc_context() : nullptr;
    if (!*context) {
        if (io)
            av_freep(&io->buffer);
        else
            av_free(buffer);
        avio_context_free(&io);
        return Error{"Out of memory opening " + path, AVERROR(ENOMEM)};
    }
    (*context)->pb = io;
    (*context)->flags |= AVFMT_FLAG_CUSTOM_IO;
    (*context)->opaque = input.get();
    if (const int code = avformat_open_input(context, path.c_str(), nullptr, nullptr); code < 0) {
        // FFmpeg freed the context, not the input it was given.
        av_freep(&io->buffer);
        avio_context_free(&io);
        return ffmpegError("Cannot open " + path, code);
    }
    MediaInput& opened = *input.release();
    if (looksForFrames((*context)->iformat)) {
        opened.contentEnd = findContentEnd(opened.file.get(), status, contentEnd);
        opened.end = std::min(opened.size, opened.contentEnd->end + zerosReadAfterContent);
    }
    if (std::strcmp((*context)->iformat->name, "mp3") == 0) (*context)->pb->update_checksum = nullptr;
    return {};
}

// What a pass over some of a file's packets found.
struct PacketRun {
    struct Packet {
        std::int64_t bytePosition;
        std::int64_t duration;
        std::optional<std::uint32_t> mp3Format;
    };
    std::vector<Packet> packets;
    std::int64_t leadingSkippedFrames = 0;
    std::int64_t trailingDiscardedFrames = 0;
    // A packet whose samples the decoder trims came before one it does not: the trimming is not all at the
    // start and the end (an encoder's tag in the middle of a continued recording).
    bool trimsInTheMiddle = false;
};

// Reads the stream's packets from where the demuxer stands until one starts at or past end (the end of
// the file at the latest).
Result<PacketRun> readPacketRun(AVFormatContext* format, const std::string& path, int streamIndex,
                                std::int64_t end) {
    PacketRun run;
    AVPacket* packet = av_packet_alloc();
    if (!packet) return Error{"Out of memory", AVERROR(ENOMEM)};
    bool trimmedBefore = false;
    int code = 0;
    while ((code = av_read_frame(format, packet)) >= 0) {
        if (packet->stream_index == streamIndex) {
            if (packet->pos >= end) {
                av_packet_unref(packet);
                break;
            }
            std::size_t sideDataSize = 0;
            const std::uint8_t* skip =
                av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &sideDataSize);
            const bool trims = skip && sideDataSize >= 8;
            if (trims) {
                run.leadingSkippedFrames += AV_RL32(skip);
                run.trailingDiscardedFrames += AV_RL32(skip + 4);
            }
            run.trimsInTheMiddle = run.trimsInTheMiddle || (trimmedBefore && !trims);
            trimmedBefore = trims && !run.packets.empty();
            run.packets.push_back({packet->pos, packet->duration > 0 ? packet->duration : 0,
                                   mp3FormatOf(packet->data, packet->size)});
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (code < 0 && code != AVERROR_EOF) return ffmpegError("Cannot read " + path, code);
    return run;
}

// The same on a demuxer of its own, from the first frame at or after the byte first.
Result<PacketRun> readPacketRun(const std::string& path, int streamIndex, std::int64_t first,
                                std::int64_t end, const FoundContentEnd* contentEnd) {
    FormatOwner owner;
    if (auto opened = openInput(&owner.context, path, contentEnd); !opened) return opened.error();
    if (int code = avformat_find_stream_info(owner.context, nullptr); code < 0)
        return ffmpegError("Cannot read the streams of " + path, code);
    if (streamIndex >= static_cast<int>(owner.context->nb_streams))
        return Error{"The streams of " + path + " changed"};
    if (first > 0) {
        if (int code = av_seek_frame(owner.context, -1, first, AVSEEK_FLAG_BYTE); code < 0)
            return ffmpegError("Cannot seek in " + path, code);
    }
    return readPacketRun(owner.context, path, streamIndex, end);
}

// The runs of consecutive ranges as one, or none. A demuxer put down in the middle of a file hands out
// what lies before the next frame as a packet of its own, so the runs overlap: each run after the first
// takes over from the one before at a packet both found, followed by another both found. Nothing may be
// trimmed (a range read after a jump learns nothing of trimming).
std::optional<PacketRun> joinPacketRuns(std::vector<Result<PacketRun>>& runs) {
    PacketRun joined;
    const auto sameAt = [&](const std::vector<PacketRun::Packet>& packets, std::size_t index) {
        const auto found =
            std::lower_bound(joined.packets.begin(), joined.packets.end(), packets[index].bytePosition,
                             [](const PacketRun::Packet& packet, std::int64_t position) {
                                 return packet.bytePosition < position;
                             });
        return found != joined.packets.end() && found->bytePosition == packets[index].bytePosition
                   ? found
                   : joined.packets.end();
    };
    for (std::size_t index = 0; index < runs.size(); ++index) {
        if (!runs[index]) return std::nullopt;
        PacketRun& run = *runs[index];
        if (run.leadingSkippedFrames != 0 || run.trailingDiscardedFrames != 0 || run.trimsInTheMiddle)
            return std::nullopt;
        if (index == 0) {
            joined = std::move(run);
            continue;
        }
        bool met = false;
        for (std::size_t taken = 1; taken + 1 < run.packets.size() && !met; ++taken) {
            const auto there = sameAt(run.packets, taken);
            if (there == joined.packets.end() || std::next(there) == joined.packets.end() ||
                std::next(there)->bytePosition != run.packets[taken + 1].bytePosition)
                continue;
            joined.packets.erase(there, joined.packets.end());
            joined.packets.insert(joined.packets.end(),
                                  run.packets.begin() + static_cast<std::ptrdiff_t>(taken),
                                  run.packets.end());
            met = true;
        }
        if (!met) return std::nullopt;
    }
    return joined;
}

// Writes packets into a map in their order: an entry every few packets, the length of them all, and
// whether they keep the first one's MP3 format throughout.
class PacketMapWriter {
  public:
    PacketMapWriter(const AVStream& stream, bool decodableInParts) {
        map_.timeBaseNumerator = stream.time_base.num;
        map_.timeBaseDenominator = stream.time_base.den;
        map_.decodableInParts = decodableInParts && stream.codecpar->codec_id == AV_CODEC_ID_MP3;
    }

    void add(const PacketRun::Packet& packet) {
        if (written_ == 0) {
            firstFormat_ = packet.mp3Format;
            if (!firstFormat_) map_.decodableInParts = false;
        }
        if (written_ % mapEntryStride == 0) map_.entries.push_back({packet.bytePosition, map_.totalTicks});
        if (packet.mp3Format != firstFormat_ || packet.bytePosition < 0) map_.decodableInParts = false;
        map_.totalTicks += packet.duration;
        ++written_;
    }

    MediaPacketMap finish() {
        if (written_ == 0) map_.decodableInParts = false;
        return std::move(map_);
    }

  private:
    MediaPacketMap map_;
    std::optional<std::uint32_t> firstFormat_;
    std::size_t written_ = 0;
};

MediaPacketMap mapOfPackets(const AVStream& stream, const PacketRun& run) {
    PacketMapWriter writer(stream, !run.trimsInTheMiddle);
    for (const PacketRun::Packet& packet : run.packets)
        writer.add(packet);
    MediaPacketMap map = writer.finish();
    map.leadingSkippedFrames = run.leadingSkippedFrames;
    map.trailingDiscardedFrames = run.trailingDiscardedFrames;
    return map;
}

// The map of a file whose MP3 frames lie end to end, in one format, from the first packet to the last
// byte, read from the frames' headers alone: what the demuxer finds in such a file at a small part of its
// cost. start is what the demuxer found at the start of the file; none when the frames there are not its
// packets, when it trims samples (an encoder's tag), or when the file holds anything but such frames.
std::optional<MediaPacketMap> mapFromFrameHeaders(const std::string& path, const AVStream& stream,
                                                  const PacketRun& start, const FoundContentEnd* contentEnd) {
    if (start.packets.empty() || start.leadingSkippedFrames != 0 || start.trailingDiscardedFrames != 0 ||
        start.trimsInTheMiddle || !start.packets.front().mp3Format)
        return std::nullopt;
    PacketMapWriter writer(stream, true);
    std::size_t index = 0;
    const bool walked = walkMp3Frames(
        path, start.packets.front().bytePosition,
        [&](const Mp3Frame& frame) {
            const PacketRun::Packet packet{
                frame.position,
                av_rescale_q(frame.samples, AVRational{1, frame.sampleRate}, stream.time_base),
                mp3FormatOf(frame.header, sizeof frame.header)};
            if (packet.mp3Format != start.packets.front().mp3Format) return false;
            if (index < start.packets.size()) {
                const PacketRun::Packet& found = start.packets[index];
                if (packet.bytePosition != found.bytePosition || packet.duration != found.duration)
                    return false;
            }
            writer.add(packet);
            ++index;
            return true;
        },
        contentEnd);
    if (!walked || index < start.packets.size()) return std::nullopt;
    return writer.finish();
}

} // namespace

MediaDecoder::~MediaDecoder() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
    closeInput(&format_);
}

Result<std::unique_ptr<MediaDecoder>> MediaDecoder::open(const std::string& path, PCMFormat output) {
    std::unique_ptr<MediaDecoder> decoder(new MediaDecoder(path));
    if (auto opened = openInput(&decoder->format_, path); !opened) return opened.error();
    if (int code = avformat_find_stream_info(decoder->format_, nullptr); code < 0)
        return ffmpegError("Cannot read the streams of " + path, code);
    const AVCodec* codec = nullptr;
    decoder->streamIndex_ = av_find_best_stream(decoder->format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (decoder->streamIndex_ < 0 || !codec)
        return ffmpegError("No audio stream in " + path, decoder->streamIndex_);

    decoder->codec_ = avcodec_alloc_context3(codec);
    if (!decoder->codec_) return Error{"Out of memory opening " + path, AVERROR(ENOMEM)};
    const AVStream* stream = decoder->format_->streams[decoder->streamIndex_];
    if (int code = avcodec_parameters_to_context(decoder->codec_, stream->codecpar); code < 0)
        return ffmpegError("Cannot set up the decoder for " + path, code);
    if (int code = avcodec_open2(decoder->codec_, codec, nullptr); code < 0)
        return ffmpegError("Cannot open the decoder for " + path, code);
    decoder->packet_ = av_packet_alloc();
    decoder->frame_ = av_frame_alloc();
    if (!decoder->packet_ || !decoder->frame_) return Error{"Out of memory opening " + path, AVERROR(ENOMEM)};

    // The source's format is that of its first frame: FFmpeg's probe may describe a later stream of a
    // continued recording, and every stream is converted to the first one's format.
    auto first = decoder->decodeNextFrame();
    if (!first)
        return Error{"Cannot decode " + path + ": " + first.error().localizedDescription, first.error().code};
    const bool hasFrame = *first;
    if (hasFrame && decoder->frame_->best_effort_timestamp != AV_NOPTS_VALUE)
        decoder->originTimestamp_ = decoder->frame_->best_effort_timestamp;
    const AVChannelLayout& layout = hasFrame ? decoder->frame_->ch_layout : decoder->codec_->ch_layout;
    const int sampleFormat = hasFrame ? decoder->frame_->format : decoder->codec_->sample_fmt;
    const int sampleRate = hasFrame ? decoder->frame_->sample_rate : decoder->codec_->sample_rate;
    if (layout.nb_channels <= 0 || sampleRate <= 0)
        return Error{"No usable audio format in " + path, AVERROR_INVALIDDATA};

    decoder->output_.sampleRate = output.sampleRate > 0 ? output.sampleRate : sampleRate;
    decoder->output_.channels = output.channels > 0 ? output.channels : layout.nb_channels;
    auto converted = decoder->configureResampler(layout, sampleFormat, sampleRate);
    if (converted && hasFrame) converted = decoder->convert(decoder->frame_);
    av_frame_unref(decoder->frame_);
    if (!converted)
        return Error{"Cannot convert the audio of " + path + ": " + converted.error().localizedDescription,
                     converted.error().code};
    decoder->resamplerFlushed_ = !hasFrame;
    return decoder;
}

Result<double> MediaDecoder::measureDuration(const std::string& path) {
    // Through the cache: the player and the waveform of the file measured find it mapped.
    auto map = MediaPacketMapCache::shared().mapOf(path);
    if (!map) return map.error();
    return (*map)->seconds();
}

Result<MediaPacketMap> MediaDecoder::mapPackets(const std::string& path) {
    FormatOwner owner;
    if (auto opened = openInput(&owner.context, path); !opened) return opened.error();
    if (int code = avformat_find_stream_info(owner.context, nullptr); code < 0)
        return ffmpegError("Cannot read the streams of " + path, code);
    const int streamIndex = av_find_best_stream(owner.context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0) return ffmpegError("No audio stream in " + path, streamIndex);
    const AVStream* stream = owner.context->streams[streamIndex];
    // A stream that starts after its first sample (an encoder's tag asks to skip its delay) is trimmed
    // by the demuxer's timing, which only a pass from the start knows.
    const bool mappableInRanges = stream->codecpar->codec_id == AV_CODEC_ID_MP3 &&
                                  (stream->start_time == AV_NOPTS_VALUE || stream->start_time <= 0);
    const std::int64_t fileBytes = avio_size(owner.context->pb);
    // Each further look at the file takes the end of content this one found.
    const auto& found = static_cast<const MediaInput*>(owner.context->opaque)->contentEnd;
    const FoundContentEnd* contentEnd = found ? &*found : nullptr;
    // An MP3 file of some size whose frames lie end to end (a recording) is mapped from their headers,
    // checked against what the demuxer finds at its start.
    if (mappableInRanges && fileBytes >= smallestMappedRangeBytes) {
        auto start = readPacketRun(path, streamIndex, 0, checkedStartBytes, contentEnd);
        if (start) {
            if (auto map = mapFromFrameHeaders(path, *stream, *start, contentEnd)) return std::move(*map);
        }
    }
    // Any other MP3 file of some size is read in byte ranges on every core, each a little into the next,
    // and the ranges are joined where they find the same frames; where they do not, the file is read in
    // one pass after all.
    const std::size_t ranges =
        mappableInRanges && fileBytes > 0
            ? std::min(activeProcessorCount(), static_cast<std::size_t>(fileBytes / smallestMappedRangeBytes))
            : 1;
    if (ranges > 1) {
        std::vector<Result<PacketRun>> runs(ranges, Result<PacketRun>(PacketRun{}));
        concurrentPerform(ranges, [&](std::size_t index) {
            const std::int64_t first =
                fileBytes * static_cast<std::int64_t>(index) / static_cast<std::int64_t>(ranges);
            const std::int64_t end = index + 1 == ranges ? std::numeric_limits<std::int64_t>::max()
                                                         : fileBytes * static_cast<std::int64_t>(index + 1) /
                                                                   static_cast<std::int64_t>(ranges) +
                                                               mappedRangeOverlapBytes;
            runs[index] = readPacketRun(path, streamIndex, first, end, contentEnd);
        });
        if (auto joined = joinPacketRuns(runs)) return mapOfPackets(*stream, *joined);
    }
    auto whole = readPacketRun(owner.context, path, streamIndex, std::numeric_limits<std::int64_t>::max());
    if (!whole) return whole.error();
    return mapOfPackets(*stream, *whole);
}

Result<std::unique_ptr<MediaDecoder>>
MediaDecoder::openAtFrame(const std::string& path, const MediaPacketMap& map, std::int64_t frame) {
    auto opened = open(path);
    if (!opened || frame <= 0) return opened;
    if (!map.decodableInParts || map.entries.empty())
        return Error{"Cannot start part-way through " + path + ": its stream changes format or is not MP3"};
    MediaDecoder& decoder = **opened;
    const AVRational timeBase = decoder.format_->streams[decoder.streamIndex_]->time_base;
    if (timeBase.num != map.timeBaseNumerator || timeBase.den != map.timeBaseDenominator)
        return Error{"Cannot start part-way through " + path + ": the file changed since it was mapped"};
    const AVRational frameTime{1, decoder.output_.sampleRate};
    const std::int64_t originTick = av_rescale_q(map.leadingSkippedFrames, frameTime, timeBase);
    const std::int64_t targetTick = originTick + av_rescale_q(frame, frameTime, timeBase);
    auto containing = std::upper_bound(
        map.entries.begin(), map.entries.end(), targetTick,
        [](std::int64_t tick, const MediaPacketMap::Entry& entry) { return tick < entry.tick; });
    const auto index =
        std::max<std::ptrdiff_t>(0, (containing - map.entries.begin()) - 1 - primingMapEntries);
    if (auto started =
            decoder.startAtMapEntry(map.entries[static_cast<std::size_t>(index)], originTick, targetTick);
        !started)
        return started.error();
    // The decoder trims the encoder's padding only by the demuxer's timing, which is left out here.
    const std::int64_t decodedFrames = av_rescale_q(map.totalTicks, timeBase, frameTime) -
                                       map.leadingSkippedFrames - map.trailingDiscardedFrames;
    decoder.framesLeft_ = std::max<std::int64_t>(0, decodedFrames - frame);
    return opened;
}

Result<void> MediaDecoder::startAtMapEntry(const MediaPacketMap::Entry& entry, std::int64_t originTick,
                                           std::int64_t targetTick) {
    if (int code = av_seek_frame(format_, -1, entry.bytePosition, AVSEEK_FLAG_BYTE); code < 0)
        return ffmpegError("Cannot seek in " + path_, code);
    avcodec_flush_buffers(codec_);
    if (int code = swr_init(resampler_); code < 0) return ffmpegError("Cannot convert audio", code);
    pendingFrames_ = 0;
    pendingOffsetFrames_ = 0;
    inputEnded_ = false;
    resamplerFlushed_ = false;
    originTimestamp_ = originTick;
    seekTargetTimestamp_ = targetTick;
    nextPacketTick_ = entry.tick;
    firstPacketPosition_ = entry.bytePosition;
    return {};
}

Result<void> MediaDecoder::configureResampler(const AVChannelLayout& layout, int sampleFormat,
                                              int sampleRate) {
    // Zeroed first: FFmpeg's layout calls free what a layout already holds, and for an unusual channel count
    // the default layout fills in only the order and the count.
    AVChannelLayout outputLayout{};
    av_channel_layout_default(&outputLayout, output_.channels);
    AVChannelLayout inputLayout{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&inputLayout, layout.nb_channels);
    } else {
        av_channel_layout_copy(&inputLayout, &layout);
    }
    swr_free(&resampler_);
    int code =
        swr_alloc_set_opts2(&resampler_, &outputLayout, AV_SAMPLE_FMT_S16, output_.sampleRate, &inputLayout,
                            static_cast<AVSampleFormat>(sampleFormat), sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    av_channel_layout_uninit(&outputLayout);
    // FFmpeg's own matrix spreads one channel over two 3 dB lower; here it reaches every output channel
    // whole, so the streams of a continued recording sound and draw at one level whatever their channels.
    if (code >= 0 && layout.nb_channels == 1 && output_.channels > 1) {
        const std::vector<double> everyChannelWhole(static_cast<std::size_t>(output_.channels), 1.0);
        code = swr_set_matrix(resampler_, everyChannelWhole.data(), 1);
    }
    if (code < 0 || (code = swr_init(resampler_)) < 0)
        return ffmpegError("Cannot set up the conversion", code);
    resamplerInputChannels_ = layout.nb_channels;
    resamplerInputFormat_ = sampleFormat;
    resamplerInputRate_ = sampleRate;
    return {};
}

Result<void> MediaDecoder::convert(const AVFrame* frame) {
    // A file of several streams may change its channel count or rate from one stream to the next (a
    // recording continued with other settings): what the resampler holds is flushed and it is set up again,
    // so it never reads more channels than the frame has.
    if (frame && (frame->ch_layout.nb_channels != resamplerInputChannels_ ||
                  frame->format != resamplerInputFormat_ || frame->sample_rate != resamplerInputRate_)) {
        if (frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0)
            return Error{"Cannot convert audio: a frame has no usable format", AVERROR_INVALIDDATA};
        if (auto flushed = convert(nullptr); !flushed) return flushed;
        if (auto configured = configureResampler(frame->ch_layout, frame->format, frame->sample_rate);
            !configured)
            return configured;
    }
    const int inputFrames = frame ? frame->nb_samples : 0;
    const int room = swr_get_out_samples(resampler_, inputFrames);
    if (room < 0) return ffmpegError("Cannot convert audio", room);
    const std::size_t needed = pendingFrames_ + static_cast<std::size_t>(room);
    if (needed > pendingCapacityFrames_) {
        auto larger = std::make_unique<std::int16_t[]>(needed * static_cast<std::size_t>(output_.channels));
        if (pendingFrames_ > 0) // there is no buffer yet before the first frame
            std::memcpy(larger.get(), pending_.get() + pendingOffsetFrames_ * output_.channels,
                        pendingFrames_ * output_.channels * sizeof(std::int16_t));
        pending_ = std::move(larger);
        pendingCapacityFrames_ = needed;
        pendingOffsetFrames_ = 0;
    } else if (pendingOffsetFrames_ > 0) {
        std::memmove(pending_.get(), pending_.get() + pendingOffsetFrames_ * output_.channels,
                     pendingFrames_ * output_.channels * sizeof(std::int16_t));
        pendingOffsetFrames_ = 0;
    }
    auto* target = reinterpret_cast<std::uint8_t*>(pending_.get() + pendingFrames_ * output_.channels);
    const int converted =
        swr_convert(resampler_, &target, room,
                    frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, inputFrames);
    if (converted < 0) return ffmpegError("Cannot convert audio", converted);
    pendingFrames_ += static_cast<std::size_t>(converted);
    return {};
}

Result<bool> MediaDecoder::decodeNextFrame() {
    while (true) {
        int code = avcodec_receive_frame(codec_, frame_);
        if (code >= 0) {
            // FFmpeg's MP3 decoder labels a frame with the rate of the frame before it, so the first frame
            // of a stream at another rate would be converted as if it were at the old one; the decoder's
            // own rate is that of the frame just decoded.
            if (codec_->sample_rate > 0) frame_->sample_rate = codec_->sample_rate;
            decodedAnyFrame_ = true;
            return true;
        }
        if (code == AVERROR_EOF) {
            // Damage everywhere leaves no audio at all, and that is a failure, not an empty file.
            if (!decodedAnyFrame_ && firstDamageCode_ != 0)
                return ffmpegError("No packet could be decoded", firstDamageCode_);
            return false;
        }
        if (code != AVERROR(EAGAIN)) {
            if (!skipDamagedPacket(code)) return ffmpegError("Cannot decode audio", code);
            continue;
        }
        if (inputEnded_) return ffmpegError("Cannot decode audio", code);

        code = av_read_frame(format_, packet_);
        if (code == AVERROR_EOF) {
            inputEnded_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (code < 0) return ffmpegError("Cannot read audio", code);
        if (packet_->stream_index == streamIndex_ && nextPacketTick_) {
            if (firstPacketPosition_ && packet_->pos != *firstPacketPosition_) {
                av_packet_unref(packet_);
                return Error{"Cannot start part-way through " + path_ +
                             ": the file changed since it was mapped"};
            }
            firstPacketPosition_.reset();
            // The map times every packet; the demuxer's guesses after a jump, and its trimming of the
            // encoder's delay and padding by those guesses, are left out.
            av_packet_free_side_data(packet_);
            packet_->pts = packet_->dts = *nextPacketTick_;
            if (packet_->duration > 0) *nextPacketTick_ += packet_->duration;
        }
        if (packet_->stream_index == streamIndex_) {
            code = avcodec_send_packet(codec_, packet_);
            if (code < 0 && code != AVERROR(EAGAIN) && !skipDamagedPacket(code)) {
                av_packet_unref(packet_);
                return ffmpegError("Cannot decode audio", code);
            }
        }
        av_packet_unref(packet_);
    }
}

bool MediaDecoder::skipDamagedPacket(int code) {
    if (code == AVERROR(ENOMEM)) return false;
    if (firstDamageCode_ == 0) firstDamageCode_ = code;
    return true;
}

// Decodes until some converted samples are pending or the stream has ended.
Result<void> MediaDecoder::refill() {
    while (pendingFrames_ == 0 && !resamplerFlushed_) {
        auto decoded = decodeNextFrame();
        if (!decoded) return decoded.error();
        if (*decoded) {
            auto converted = convertFromSeekTarget();
            av_frame_unref(frame_);
            if (!converted) return converted.error();
        } else {
            resamplerFlushed_ = true;
            if (auto flushed = convert(nullptr); !flushed) return flushed;
        }
    }
    return {};
}

Result<bool> MediaDecoder::convertFromSeekTarget() {
    if (!seekTargetTimestamp_) {
        if (auto converted = convert(frame_); !converted) return converted.error();
        return true;
    }
    const std::int64_t start = frame_->best_effort_timestamp;
    std::int64_t framesToDrop = 0;
    if (start != AV_NOPTS_VALUE && frame_->sample_rate > 0) {
        const AVRational timeBase = format_->streams[streamIndex_]->time_base;
        const std::int64_t end =
            start + av_rescale_q(frame_->nb_samples, AVRational{1, frame_->sample_rate}, timeBase);
        if (end <= *seekTargetTimestamp_) return false;
        if (start < *seekTargetTimestamp_)
            framesToDrop =
                av_rescale_q(*seekTargetTimestamp_ - start, timeBase, AVRational{1, output_.sampleRate});
    }
    seekTargetTimestamp_.reset();
    if (auto converted = convert(frame_); !converted) return converted.error();
    const auto dropped = std::min(pendingFrames_, static_cast<std::size_t>(framesToDrop));
    pendingOffsetFrames_ += dropped;
    pendingFrames_ -= dropped;
    return true;
}

Result<void> MediaDecoder::seek(double seconds) {
    if (nextPacketTick_) return Error{"Cannot seek in " + path_ + ": it was opened part-way through"};
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const AVRational timeBase = format_->streams[streamIndex_]->time_base;
    const auto microseconds = static_cast<std::int64_t>(
        std::min(seconds * 1e6, static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2)));
    const std::int64_t target = originTimestamp_ + av_rescale_q(microseconds, AV_TIME_BASE_Q, timeBase);
    // Landing before the first sample reaches an AAC file's priming packet, which the first frame's
    // overlap needs; a demuxer that knows nothing before its first packet lands on that instead.
    const std::int64_t landing = target - av_rescale_q(seekPrerollMicroseconds, AV_TIME_BASE_Q, timeBase);
    int code = av_seek_frame(format_, streamIndex_, landing, AVSEEK_FLAG_BACKWARD);
    if (code < 0 && landing < originTimestamp_)
        code = av_seek_frame(format_, streamIndex_, originTimestamp_, AVSEEK_FLAG_BACKWARD);
    if (code < 0) return ffmpegError("Cannot seek in " + path_, code);
    avcodec_flush_buffers(codec_);
    // A new start for the resampler: nothing of the old position may come out of it.
    if (code = swr_init(resampler_); code < 0) return ffmpegError("Cannot convert audio", code);
    pendingFrames_ = 0;
    pendingOffsetFrames_ = 0;
    inputEnded_ = false;
    resamplerFlushed_ = false;
    seekTargetTimestamp_ = target;
    return {};
}

Result<std::size_t> MediaDecoder::read(std::int16_t* buffer, std::size_t maxFrames) {
    if (framesLeft_) maxFrames = std::min(maxFrames, static_cast<std::size_t>(*framesLeft_));
    std::size_t delivered = 0;
    while (delivered < maxFrames) {
        if (pendingFrames_ == 0) {
            auto refilled = refill();
            if (!refilled) return refilled.error();
            if (pendingFrames_ == 0) break; // the end
        }
        const std::size_t count = std::min(pendingFrames_, maxFrames - delivered);
        std::memcpy(buffer + delivered * output_.channels,
                    pending_.get() + pendingOffsetFrames_ * output_.channels,
                    count * output_.channels * sizeof(std::int16_t));
        delivered += count;
        pendingOffsetFrames_ += count;
        pendingFrames_ -= count;
    }
    if (framesLeft_) *framesLeft_ -= static_cast<std::int64_t>(delivered);
    if (firstDamageCode_ != 0 && !damageReported_) {
        consoleLog(ffmpegError("Skipped damaged audio in " + path_, firstDamageCode_).localizedDescription);
        damageReported_ = true;
    }
    return delivered;
}

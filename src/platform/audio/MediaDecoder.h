#pragma once

#include "platform/audio/MediaPacketMap.h"
#include "platform/audio/PCMFormat.h"
#include "platform/foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;
struct AVChannelLayout;

// Decodes the first audio stream of any file FFmpeg reads (m4a, wav, mp3, mp4, caf, aac, ...) into
// interleaved signed 16-bit PCM, in fixed blocks, so memory does not grow with the file's length. Used by
// the asset reader, the file microphone, and whatever else turns a recording into samples.
//
// - An MP3 file holding several streams one after the other (a continued recording) decodes whole. The
//   source's format is that of its first stream; later streams are converted to it, and a one-channel
//   stream reaches every output channel at its own level, so every stream sounds and draws alike.
// - A damaged packet is skipped wherever the decoder reports it, losing only its own samples, as
//   FFmpeg's command line does; the first read after a skip writes one console line for the file. A file
//   in which no packet decodes is an error. Running out of memory is never taken for damage.
//
// - seek() moves to a time counted from the first decoded sample, as read() counts it: the demuxer
//   lands at or before it (a little before, so an MP3 frame finds the bits it borrows from the frames
//   ahead of it) and what lies before the time is decoded and dropped, so read() continues at the sample
//   itself. A file of several streams seeks by its packets' own timestamps.
//
// - openAtFrame() starts part-way through a file its packet map marks decodableInParts: the demuxer goes
//   to a packet a few MP3 frames before the asked frame, the decoder takes those frames to fill its bit
//   reservoir and filters and drops them, and read() continues at the asked frame with the very samples
//   a decoder opened at the start gives there. Its packets are timed by the map, not by the demuxer.
//
// Protocol: open() (or openAtFrame()), then read() until it returns 0 (the end) or an error, and, on a
// decoder from open(), seek() between reads (also after the end); after an error, stop using the decoder.
// One thread at a time.
class MediaDecoder {
  public:
    // A field of 0 in output keeps the source's own rate or channel count. Opening decodes the first
    // frame, to learn the source's format.
    static Result<std::unique_ptr<MediaDecoder>> open(const std::string& path, PCMFormat output = {});
    // The length of the first audio stream in seconds, from its packets (no decoding), so every stream
    // of a continued recording counts.
    static Result<double> measureDuration(const std::string& path);
    // The same pass over the packets, keeping where they lie. An MP3 file of some megabytes whose frames
    // lie end to end (a recording) is read from the frames' headers alone, once the demuxer's packets at its
    // start agree with them.
    static Result<MediaPacketMap> mapPackets(const std::string& path);
    // A decoder in the source's own format whose first read() gives the frame at that index of what
    // open() gives (0: the same as open()). Fails for a frame past 0 when the map is not decodableInParts
    // or the file no longer matches it.
    static Result<std::unique_ptr<MediaDecoder>> openAtFrame(const std::string& path,
                                                             const MediaPacketMap& map, std::int64_t frame);

    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // The format read() delivers.
    PCMFormat format() const { return output_; }
    // Reads up to maxFrames frames (maxFrames * channels samples) into buffer; 0 at the end of the stream.
    Result<std::size_t> read(std::int16_t* buffer, std::size_t maxFrames);
    // The next read() starts at that many seconds from the start (a negative or non-finite time: the
    // start); past the end, read() gives 0.
    Result<void> seek(double seconds);
    // Whether a damaged packet was skipped so far (its samples are missing from what read() gave).
    bool skippedDamage() const { return firstDamageCode_ != 0; }

  private:
    explicit MediaDecoder(std::string path) : path_(std::move(path)) {}
    // The next decoded frame into frame_; false once the decoder is drained.
    Result<bool> decodeNextFrame();
    // Notes a packet the decoder refused; false when the error is not damage to the packet.
    bool skipDamagedPacket(int code);
    Result<void> refill();
    // Sets the resampler up for input of that layout, sample format (an AVSampleFormat) and rate.
    Result<void> configureResampler(const AVChannelLayout& layout, int sampleFormat, int sampleRate);
    Result<void> convert(const AVFrame* frame);
    // Converts the decoded frame, leaving out what lies before the time a seek asked for; false when
    // the whole frame lies before it.
    Result<bool> convertFromSeekTarget();
    // Goes to the map's entry and times the packets from it on (openAtFrame).
    Result<void> startAtMapEntry(const MediaPacketMap::Entry& entry, std::int64_t originTick,
                                 std::int64_t targetTick);

    std::string path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int streamIndex_ = -1;
    // The timestamp of the first decoded sample (the stream's time base): time 0 for seek().
    std::int64_t originTimestamp_ = 0;
    // The timestamp read() continues at after a seek, until a frame reaches it.
    std::optional<std::int64_t> seekTargetTimestamp_;
    // After openAtFrame(): the tick the next packet starts at, and where the first one must lie.
    std::optional<std::int64_t> nextPacketTick_;
    std::optional<std::int64_t> firstPacketPosition_;
    // After openAtFrame(): the frames still to deliver before the end a decoder from the start reaches.
    std::optional<std::int64_t> framesLeft_;
    // The input the resampler is set up for.
    int resamplerInputChannels_ = 0;
    int resamplerInputFormat_ = -1;
    int resamplerInputRate_ = 0;
    PCMFormat output_;
    bool inputEnded_ = false;
    bool resamplerFlushed_ = false;
    bool decodedAnyFrame_ = false;
    // The decoder's error for the first damaged packet; 0 while none was skipped.
    int firstDamageCode_ = 0;
    bool damageReported_ = false;
    // Converted samples not handed out yet.
    std::unique_ptr<std::int16_t[]> pending_;
    std::size_t pendingCapacityFrames_ = 0;
    std::size_t pendingFrames_ = 0;
    std::size_t pendingOffsetFrames_ = 0;
};

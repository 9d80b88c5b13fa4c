#pragma once

#include "platform/foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;
struct AVChannelLayout;

// Interleaved signed 16-bit PCM at a sample rate and channel count.
struct PCMFormat {
    int sampleRate = 0;
    int channels = 0;
};

// Decodes the first audio stream of any file FFmpeg reads (m4a, wav, mp3, mp4, caf, aac, ...) into
// interleaved signed 16-bit PCM, in fixed blocks, so memory does not grow with the file's length.
// An MP3 file holding several streams one after the other decodes whole.
//
// Protocol: open(), then read() until it returns 0 (the end) or an error; after an error, stop reading.
class MediaDecoder {
  public:
    // A field of 0 in output keeps the source's own rate or channel count.
    static Result<std::unique_ptr<MediaDecoder>> open(const std::string& path, PCMFormat output = {});
    // The length of the first audio stream in seconds, from its packets (no decoding), so every stream
    // of a continued recording counts.
    static Result<double> measureDuration(const std::string& path);

    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    PCMFormat format() const { return output_; }
    // Reads up to maxFrames frames (maxFrames * channels samples); 0 at the end of the stream.
    Result<std::size_t> read(std::int16_t* buffer, std::size_t maxFrames);

  private:
    MediaDecoder() = default;
    Result<void> refill();
    // Sets the resampler up for input of that layout, sample format (an AVSampleFormat) and rate.
    Result<void> configureResampler(const AVChannelLayout& layout, int sampleFormat, int sampleRate);
    Result<void> convert(const AVFrame* frame);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int streamIndex_ = -1;
    // The input the resampler is set up for.
    int resamplerInputChannels_ = 0;
    int resamplerInputFormat_ = -1;
    int resamplerInputRate_ = 0;
    PCMFormat output_;
    bool inputEnded_ = false;
    bool resamplerFlushed_ = false;
    // Converted samples not handed out yet.
    std::unique_ptr<std::int16_t[]> pending_;
    std::size_t pendingCapacityFrames_ = 0;
    std::size_t pendingFrames_ = 0;
    std::size_t pendingOffsetFrames_ = 0;
};

#pragma once

#include "platform/foundation/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVAudioFifo;
struct AVFrame;
struct AVPacket;

// Writes one channel of signed 16-bit PCM into an audio file in the format its name asks for, with that
// format's usual codec, through FFmpeg: ".wav" PCM, ".caf" big-endian PCM, ".aac" ADTS AAC, ".m4a" and
// ".mp4" AAC in MP4, ".mp3" MP3. The samples are converted to what the codec takes and encoded in the
// codec's frame sizes; memory is bounded by one frame.
//
// Protocol: create(), then write() any number of times in any block sizes, then finish() once, which
// encodes what is left and completes the file. After a failure, stop writing; the file is incomplete.
// Destroying an unfinished writer leaves what was written so far. One thread at a time.
class AudioFileWriter {
  public:
    static Result<std::unique_ptr<AudioFileWriter>> create(const std::string& path, int sampleRate);

    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    Result<void> write(std::span<const std::int16_t> samples);
    Result<void> finish();

  private:
    explicit AudioFileWriter(std::string path) : path_(std::move(path)) {}
    // Encodes frames of the codec's size from the queue; with Flush::all also the smaller rest, then
    // drains the encoder.
    enum class Flush { wholeFrames, all };
    Result<void> encodeQueued(Flush flush);
    Result<void> sendFrame(const AVFrame* frame);
    Result<void> error(const std::string& action, int code) const;

    std::string path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* converter_ = nullptr;
    AVAudioFifo* queue_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int frameSize_ = 0;
    std::int64_t nextPts_ = 0;
    bool headerWritten_ = false;
};

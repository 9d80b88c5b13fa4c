#include "platform/audio/FileCaptureSource.h"

Result<std::unique_ptr<FileCaptureSource>> FileCaptureSource::open(const std::string& path, int sampleRate,
                                                                   CapturePace pace) {
    auto decoder = MediaDecoder::open(path, PCMFormat{sampleRate, 1});
    if (!decoder) return decoder.error();
    return std::unique_ptr<FileCaptureSource>(new FileCaptureSource(std::move(*decoder), sampleRate, pace));
}

FileCaptureSource::FileCaptureSource(std::unique_ptr<MediaDecoder> decoder, int sampleRate, CapturePace pace)
    : decoder_(std::move(decoder)), pacer_(pace, sampleRate) {}

Result<std::size_t> FileCaptureSource::read(std::int16_t* frames, std::size_t maxFrames) {
    auto read = decoder_->read(frames, maxFrames);
    if (read) pacer_.waitForFrames(*read);
    return read;
}

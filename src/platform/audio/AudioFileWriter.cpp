#include "platform/audio/AudioFileWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <vector>

namespace {

// A codec that takes frames of any size is fed blocks of this many samples.
constexpr int variableFrameSize = 1024;

std::string ffmpegText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Signed 16-bit when the codec takes it, else its first choice.
AVSampleFormat sampleFormatFor(const AVCodec& codec) {
    if (!codec.sample_fmts) return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* format = codec.sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format) {
        if (*format == AV_SAMPLE_FMT_S16) return AV_SAMPLE_FMT_S16;
    }
    return codec.sample_fmts[0];
}

} // namespace

AudioFileWriter::~AudioFileWriter() {
    if (format_ && format_->pb) avio_closep(&format_->pb);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    if (queue_) av_audio_fifo_free(queue_);
    swr_free(&converter_);
    avcodec_free_context(&codec_);
    avformat_free_context(format_);
}

Result<std::unique_ptr<AudioFileWriter>> AudioFileWriter::create(const std::string& path, int sampleRate) {
    std::unique_ptr<AudioFileWriter> writer(new AudioFileWriter(path));
    if (avformat_alloc_output_context2(&writer->format_, nullptr, nullptr, path.c_str()) < 0 ||
        !writer->format_)
        return Error{"No audio file format is known for the name " + path, AVERROR(EINVAL)};
    const AVCodec* codec = avcodec_find_encoder(writer->format_->oformat->audio_codec);
    if (!codec) return Error{"No audio encoder for the format of " + path, AVERROR_ENCODER_NOT_FOUND};

    AVStream* stream = avformat_new_stream(writer->format_, nullptr);
    writer->codec_ = avcodec_alloc_context3(codec);
    writer->frame_ = av_frame_alloc();
    writer->packet_ = av_packet_alloc();
    if (!stream || !writer->codec_ || !writer->frame_ || !writer->packet_)
        return Error{"Out of memory writing " + path, AVERROR(ENOMEM)};
    AVCodecContext& context = *writer->codec_;
    context.sample_rate = sampleRate;
    context.sample_fmt = sampleFormatFor(*codec);
    av_channel_layout_default(&context.ch_layout, 1);
    context.time_base = AVRational{1, sampleRate};
    if (writer->format_->oformat->flags & AVFMT_GLOBALHEADER) context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int code = avcodec_open2(writer->codec_, codec, nullptr); code < 0)
        return Error{"Cannot open the encoder for " + path + ": " + ffmpegText(code), code};
    if (int code = avcodec_parameters_from_context(stream->codecpar, writer->codec_); code < 0)
        return Error{"Cannot describe the audio of " + path + ": " + ffmpegText(code), code};
    stream->time_base = context.time_base;
    writer->frameSize_ = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || context.frame_size <= 0
                             ? variableFrameSize
                             : context.frame_size;

    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    int code = swr_alloc_set_opts2(&writer->converter_, &mono, context.sample_fmt, sampleRate, &mono,
                                   AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr);
    av_channel_layout_uninit(&mono);
    if (code >= 0) code = swr_init(writer->converter_);
    if (code < 0) return Error{"Cannot convert the audio for " + path + ": " + ffmpegText(code), code};
    writer->queue_ = av_audio_fifo_alloc(context.sample_fmt, 1, writer->frameSize_);
    if (!writer->queue_) return Error{"Out of memory writing " + path, AVERROR(ENOMEM)};

    if (!(writer->format_->oformat->flags & AVFMT_NOFILE)) {
        if (int opened = avio_open(&writer->format_->pb, path.c_str(), AVIO_FLAG_WRITE); opened < 0)
            return Error{"Cannot write " + path + ": " + ffmpegText(opened), opened};
    }
    if (int written = avformat_write_header(writer->format_, nullptr); written < 0)
        return Error{"Cannot write the header of " + path + ": " + ffmpegText(written), written};
    writer->headerWritten_ = true;
    return writer;
}

Result<void> AudioFileWriter::write(std::span<const std::int16_t> samples) {
    if (samples.empty()) return {};
    const int count = static_cast<int>(samples.size());
    std::vector<std::uint8_t> converted(
        static_cast<std::size_t>(count) *
        static_cast<std::size_t>(av_get_bytes_per_sample(codec_->sample_fmt)));
    // One channel: packed and planar formats alike have a single plane.
    std::uint8_t* output[] = {converted.data()};
    const std::uint8_t* input[] = {reinterpret_cast<const std::uint8_t*>(samples.data())};
    const int made = swr_convert(converter_, output, count, input, count);
    if (made < 0) return error("Cannot convert the audio for", made);
    if (av_audio_fifo_write(queue_, reinterpret_cast<void**>(output), made) < made)
        return error("Out of memory writing", AVERROR(ENOMEM));
    return encodeQueued(Flush::wholeFrames);
}

Result<void> AudioFileWriter::finish() {
    if (auto encoded = encodeQueued(Flush::all); !encoded) return encoded;
    if (int code = av_write_trailer(format_); code < 0) return error("Cannot complete", code);
    if (format_->pb) {
        if (int code = avio_closep(&format_->pb); code < 0) return error("Cannot close", code);
    }
    return {};
}

Result<void> AudioFileWriter::encodeQueued(Flush flush) {
    while (true) {
        const int queued = av_audio_fifo_size(queue_);
        if (queued == 0 || (flush == Flush::wholeFrames && queued < frameSize_)) break;
        const int count = std::min(queued, frameSize_);
        frame_->nb_samples = count;
        frame_->format = codec_->sample_fmt;
        frame_->sample_rate = codec_->sample_rate;
        av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
        if (int code = av_frame_get_buffer(frame_, 0); code < 0) return error("Out of memory writing", code);
        av_audio_fifo_read(queue_, reinterpret_cast<void**>(frame_->data), count);
        frame_->pts = nextPts_;
        nextPts_ += count;
        auto sent = sendFrame(frame_);
        av_frame_unref(frame_);
        if (!sent) return sent;
    }
    return flush == Flush::all ? sendFrame(nullptr) : Result<void>{};
}

Result<void> AudioFileWriter::sendFrame(const AVFrame* frame) {
    if (int code = avcodec_send_frame(codec_, frame); code < 0)
        return error("Cannot encode the audio of", code);
    while (true) {
        const int code = avcodec_receive_packet(codec_, packet_);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return {};
        if (code < 0) return error("Cannot encode the audio of", code);
        av_packet_rescale_ts(packet_, codec_->time_base, format_->streams[0]->time_base);
        packet_->stream_index = 0;
        if (int written = av_interleaved_write_frame(format_, packet_); written < 0)
            return error("Cannot write", written);
    }
}

Result<void> AudioFileWriter::error(const std::string& action, int code) const {
    return Error{action + " " + path_ + ": " + ffmpegText(code), code};
}

#include "platform/audio/MediaDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

Error ffmpegError(const std::string& action, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return Error{action + ": " + text, code};
}

// Our own errors say what failed; FFmpeg's chatter on stderr would only repeat it.
void silenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct FormatOwner {
    AVFormatContext* context = nullptr;
    ~FormatOwner() {
        if (context) avformat_close_input(&context);
    }
};

} // namespace

MediaDecoder::~MediaDecoder() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
    if (format_) avformat_close_input(&format_);
}

Result<std::unique_ptr<MediaDecoder>> MediaDecoder::open(const std::string& path, PCMFormat output) {
    silenceLibraryLog();
    std::unique_ptr<MediaDecoder> decoder(new MediaDecoder());
    if (int code = avformat_open_input(&decoder->format_, path.c_str(), nullptr, nullptr); code < 0)
        return ffmpegError("Cannot open " + path, code);
    if (int code = avformat_find_stream_info(decoder->format_, nullptr); code < 0)
        return ffmpegError("Cannot read the streams of " + path, code);
    const AVCodec* codec = nullptr;
    decoder->streamIndex_ = av_find_best_stream(decoder->format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (decoder->streamIndex_ < 0 || !codec) return ffmpegError("No audio stream in " + path, decoder->streamIndex_);

    decoder->codec_ = avcodec_alloc_context3(codec);
    if (!decoder->codec_) return Error{"Out of memory opening " + path, AVERROR(ENOMEM)};
    const AVStream* stream = decoder->format_->streams[decoder->streamIndex_];
    if (int code = avcodec_parameters_to_context(decoder->codec_, stream->codecpar); code < 0)
        return ffmpegError("Cannot set up the decoder for " + path, code);
    if (int code = avcodec_open2(decoder->codec_, codec, nullptr); code < 0)
        return ffmpegError("Cannot open the decoder for " + path, code);
    if (decoder->codec_->ch_layout.nb_channels <= 0 || decoder->codec_->sample_rate <= 0)
        return Error{"No usable audio format in " + path, AVERROR_INVALIDDATA};

    decoder->output_.sampleRate = output.sampleRate > 0 ? output.sampleRate : decoder->codec_->sample_rate;
    decoder->output_.channels = output.channels > 0 ? output.channels : decoder->codec_->ch_layout.nb_channels;

    if (auto configured = decoder->configureResampler(decoder->codec_->ch_layout, decoder->codec_->sample_fmt,
                                                      decoder->codec_->sample_rate);
        !configured)
        return Error{"Cannot convert the audio of " + path + ": " + configured.error().localizedDescription,
                     configured.error().code};

    decoder->packet_ = av_packet_alloc();
    decoder->frame_ = av_frame_alloc();
    if (!decoder->packet_ || !decoder->frame_) return Error{"Out of memory opening " + path, AVERROR(ENOMEM)};
    return decoder;
}

Result<double> MediaDecoder::measureDuration(const std::string& path) {
    silenceLibraryLog();
    FormatOwner owner;
    if (int code = avformat_open_input(&owner.context, path.c_str(), nullptr, nullptr); code < 0)
        return ffmpegError("Cannot open " + path, code);
    if (int code = avformat_find_stream_info(owner.context, nullptr); code < 0)
        return ffmpegError("Cannot read the streams of " + path, code);
    const int streamIndex = av_find_best_stream(owner.context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0) return ffmpegError("No audio stream in " + path, streamIndex);
    const AVRational timeBase = owner.context->streams[streamIndex]->time_base;

    AVPacket* packet = av_packet_alloc();
    if (!packet) return Error{"Out of memory reading " + path, AVERROR(ENOMEM)};
    std::int64_t ticks = 0;
    int code = 0;
    while ((code = av_read_frame(owner.context, packet)) >= 0) {
        if (packet->stream_index == streamIndex && packet->duration > 0) ticks += packet->duration;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (code != AVERROR_EOF) return ffmpegError("Cannot read " + path, code);
    return static_cast<double>(ticks) * av_q2d(timeBase);
}

Result<void> MediaDecoder::configureResampler(const AVChannelLayout& layout, int sampleFormat, int sampleRate) {
    AVChannelLayout outputLayout;
    av_channel_layout_default(&outputLayout, output_.channels);
    AVChannelLayout inputLayout;
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&inputLayout, layout.nb_channels);
    } else {
        av_channel_layout_copy(&inputLayout, &layout);
    }
    swr_free(&resampler_);
    int code = swr_alloc_set_opts2(&resampler_, &outputLayout, AV_SAMPLE_FMT_S16, output_.sampleRate, &inputLayout,
                                   static_cast<AVSampleFormat>(sampleFormat), sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    av_channel_layout_uninit(&outputLayout);
    if (code < 0 || (code = swr_init(resampler_)) < 0) return ffmpegError("Cannot set up the conversion", code);
    resamplerInputChannels_ = layout.nb_channels;
    resamplerInputFormat_ = sampleFormat;
    resamplerInputRate_ = sampleRate;
    return {};
}

Result<void> MediaDecoder::convert(const AVFrame* frame) {
    // A file of several streams may change its channel count or rate from one stream to the next (a
    // recording continued with other settings): what the resampler holds is flushed and it is set up again,
    // so it never reads more channels than the frame has.
    if (frame && (frame->ch_layout.nb_channels != resamplerInputChannels_ || frame->format != resamplerInputFormat_ ||
                  frame->sample_rate != resamplerInputRate_)) {
        if (frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0)
            return Error{"Cannot convert audio: a frame has no usable format", AVERROR_INVALIDDATA};
        if (auto flushed = convert(nullptr); !flushed) return flushed;
        if (auto configured = configureResampler(frame->ch_layout, frame->format, frame->sample_rate); !configured)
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
    const int converted = swr_convert(resampler_, &target, room,
                                      frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                                      inputFrames);
    if (converted < 0) return ffmpegError("Cannot convert audio", converted);
    pendingFrames_ += static_cast<std::size_t>(converted);
    return {};
}

// Decodes until some converted samples are pending or the stream has ended.
Result<void> MediaDecoder::refill() {
    while (pendingFrames_ == 0 && !resamplerFlushed_) {
        int code = avcodec_receive_frame(codec_, frame_);
        if (code >= 0) {
            auto converted = convert(frame_);
            av_frame_unref(frame_);
            if (!converted) return converted;
            continue;
        }
        if (code == AVERROR_EOF) {
            auto flushed = convert(nullptr);
            resamplerFlushed_ = true;
            if (!flushed) return flushed;
            continue;
        }
        if (code != AVERROR(EAGAIN)) return ffmpegError("Cannot decode audio", code);
        if (inputEnded_) return ffmpegError("Cannot decode audio", code);

        code = av_read_frame(format_, packet_);
        if (code == AVERROR_EOF) {
            inputEnded_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (code < 0) return ffmpegError("Cannot read audio", code);
        if (packet_->stream_index == streamIndex_) {
            code = avcodec_send_packet(codec_, packet_);
            // A damaged packet is skipped, as players do; the rest of the file still plays.
            if (code < 0 && code != AVERROR(EAGAIN) && code != AVERROR_INVALIDDATA) {
                av_packet_unref(packet_);
                return ffmpegError("Cannot decode audio", code);
            }
        }
        av_packet_unref(packet_);
    }
    return {};
}

Result<std::size_t> MediaDecoder::read(std::int16_t* buffer, std::size_t maxFrames) {
    std::size_t delivered = 0;
    while (delivered < maxFrames) {
        if (pendingFrames_ == 0) {
            auto refilled = refill();
            if (!refilled) return refilled.error();
            if (pendingFrames_ == 0) break; // the end
        }
        const std::size_t count = std::min(pendingFrames_, maxFrames - delivered);
        std::memcpy(buffer + delivered * output_.channels, pending_.get() + pendingOffsetFrames_ * output_.channels,
                    count * output_.channels * sizeof(std::int16_t));
        delivered += count;
        pendingOffsetFrames_ += count;
        pendingFrames_ -= count;
    }
    return delivered;
}

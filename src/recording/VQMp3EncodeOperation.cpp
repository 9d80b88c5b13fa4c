#include "recording/VQMp3EncodeOperation.h"

#include "foundation/DocumentsLayout.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "recording/AppendingFile.h"
#include "recording/Mp3EncoderSettings.h"

#include <chrono>
#include <thread>
#include <vector>

namespace {
constexpr int inputSampleRate = 16000;
constexpr std::size_t flushBufferSize = 7200;
constexpr auto pollInterval = std::chrono::milliseconds(10);

std::string pathNamedAfterNow() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return documentsPath() + "/" + std::to_string(seconds.count()) + ".mp3";
}
} // namespace

void VQMp3EncodeOperation::stopRecording() {
    std::lock_guard lock(mutex_);
    setToStopped_.store(true);
}

void VQMp3EncodeOperation::addAudioData(Data chunk) {
    recordQueue_->addObject(std::move(chunk));
}

std::optional<Error> VQMp3EncodeOperation::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void VQMp3EncodeOperation::recordError(Error error) {
    {
        std::lock_guard lock(mutex_);
        if (lastError_) return;
        lastError_ = error;
    }
    consoleLog("ERROR recording: " + error.localizedDescription);
}

void VQMp3EncodeOperation::main() {
    if (!currentMp3File_) currentMp3File_ = pathNamedAfterNow();
    auto file = AppendingFile::open(*currentMp3File_);
    if (!file) recordError(file.error());
    // Off once the stream can no longer be made whole; the array is then only drained.
    bool encoding = file.ok();

    const auto settings = Mp3EncoderSettings::fromUserDefaults(NSUserDefaults::standardUserDefaults());
    lame_.reset(lame_init());
    if (!lame_) {
        recordError(Error{"The MP3 encoder could not be made"});
        encoding = false;
    } else {
        lame_set_num_channels(lame_.get(), settings.numChannels);
        lame_set_in_samplerate(lame_.get(), inputSampleRate);
        lame_set_brate(lame_.get(), settings.bitRate);
        lame_set_mode(lame_.get(), settings.mode);
        lame_set_quality(lame_.get(), settings.quality);
        // Nothing goes back to the start of a stream to fill an info frame in, so none is written.
        lame_set_bWriteVbrTag(lame_.get(), 0);
        if (int status = lame_init_params(lame_.get()); status < 0) {
            recordError(Error{"The MP3 encoder refused its settings", status});
            encoding = false;
        }
    }

    // A failed encode call loses only its own chunk; a failed write ends the segment's writing.
    auto write = [&](const std::vector<std::uint8_t>& bytes, int count) {
        if (count < 0) {
            recordError(Error{"The MP3 encoder failed", count});
        } else if (count > 0) {
            if (auto written = file->append(bytes.data(), static_cast<std::size_t>(count)); !written) {
                recordError(written.error());
                encoding = false;
            }
        }
    };

    std::vector<std::uint8_t> output;
    while (!isCancelled()) {
        if (auto chunk = recordQueue_->removeFirstObject()) {
            if (!encoding) continue;
            const int samples = static_cast<int>(chunk->size() / 2);
            output.resize(static_cast<std::size_t>(1.25 * samples) + 7200);
            const auto* pcm = reinterpret_cast<const short*>(chunk->data());
            write(output, lame_encode_buffer(lame_.get(), pcm, pcm, samples, output.data(),
                                             static_cast<int>(output.size())));
        } else if (setToStopped_.load()) {
            break;
        } else {
            std::this_thread::sleep_for(pollInterval);
        }
    }

    if (encoding) {
        output.resize(flushBufferSize);
        write(output, lame_encode_flush(lame_.get(), output.data(), static_cast<int>(output.size())));
    }
    lame_.reset();
}

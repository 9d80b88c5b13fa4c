#include "recording/VQMp3EncodeOperation.h"

#include "shared/DocumentsLayout.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "recording/AppendingFile.h"
#include "recording/Mp3Encoder.h"
#include "recording/Mp3EncoderSettings.h"

#include <chrono>
#include <span>
#include <thread>

namespace {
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
    if (onFirstError) onFirstError(error);
}

void VQMp3EncodeOperation::main() {
    if (!currentMp3File_) currentMp3File_ = pathNamedAfterNow();
    auto file = AppendingFile::open(*currentMp3File_);
    if (!file) recordError(file.error());
    auto encoder =
        Mp3Encoder::make(Mp3EncoderSettings::fromUserDefaults(NSUserDefaults::standardUserDefaults()));
    if (!encoder) recordError(encoder.error());
    // Off once the stream can no longer be made whole; the array is then only drained.
    bool encoding = file && encoder;

    // A failed encode call loses only its own chunk; a failed write ends the segment's writing.
    auto write = [&](const Result<Data>& encoded) {
        if (!encoded) {
            recordError(encoded.error());
        } else if (auto written = file->append(encoded->data(), encoded->size()); !written) {
            recordError(written.error());
            encoding = false;
        }
    };

    while (!isCancelled()) {
        if (auto chunk = recordQueue_->removeFirstObject()) {
            if (!encoding) continue;
            const auto* samples = reinterpret_cast<const std::int16_t*>(chunk->data());
            write((*encoder)->encode(std::span(samples, chunk->size() / 2)));
        } else if (setToStopped_.load()) {
            break;
        } else {
            std::this_thread::sleep_for(pollInterval);
        }
    }
    if (encoding) write((*encoder)->flush());
    // Pause and stop wait for this, so the file is on the disk, not only in the page cache, when they return.
    if (file) {
        if (auto synchronized = file->synchronize(); !synchronized) recordError(synchronized.error());
    }
}

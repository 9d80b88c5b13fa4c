#include "recording/VQMp3EncodeOperation.h"

#include "platform/foundation/Console.h"

#include <chrono>
#include <span>
#include <thread>

namespace {
constexpr auto pollInterval = std::chrono::milliseconds(10);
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
    // Off once the stream can no longer be made whole; the array is then only drained.
    bool encoding = recordingFile_ && encoder_;

    // A failed encode call loses only its own chunk; a failed write ends the segment's writing.
    auto write = [&](const Result<Data>& encoded) {
        if (!encoded) {
            recordError(encoded.error());
        } else if (auto written = recordingFile_->append(*encoded); !written) {
            recordError(written.error());
            encoding = false;
        }
    };

    // A segment that got no sound writes nothing: LAME's flush alone would make a stream of silence.
    bool encodedSamples = false;
    while (!isCancelled()) {
        if (auto chunk = recordQueue_->removeFirstObject()) {
            if (!encoding) continue;
            const auto* samples = reinterpret_cast<const std::int16_t*>(chunk->data());
            encodedSamples = encodedSamples || chunk->size() >= 2;
            write(encoder_->encode(std::span(samples, chunk->size() / 2)));
        } else if (setToStopped_.load()) {
            break;
        } else {
            std::this_thread::sleep_for(pollInterval);
        }
    }
    if (encoding && encodedSamples) write(encoder_->flush());
    encoder_.reset();
    // Pause and stop wait for this, so the file is on the disk, not only in the page cache, when they return.
    if (recordingFile_) {
        if (auto finished = recordingFile_->finish(); !finished) recordError(finished.error());
        recordedPath_ = recordingFile_->path();
        if (auto identified = recordingFile_->identify()) recordedFile_ = std::move(*identified);
        wroteFrames_.store(recordingFile_->wroteFrames());
        recordingFile_.reset();
    }
}

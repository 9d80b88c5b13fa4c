/*
 * Runs recording visits on the main thread. Each start or resume checks that the visit's file
 * still stands at its path, opens or creates it, builds an encoder that matches any stream already
 * in it, starts the recorder and queues a fresh encode operation on the shared chunk array. Pause
 * and stop cancel any pending start, halt the recorder and block in finishEncodeOperation, which
 * takes over the name and identity the segment's file ended with. startWhenOpen opens the file on
 * a global queue, and startGeneration_ marks its outcome stale once a later start, pause or stop
 * has happened.
 */
#include "recording/VQMp3RecordingClient.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Shared.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UIApplication.h"
#include "recording/Mp3EncoderSettings.h"
#include "shared/DocumentsLayout.h"

#include <chrono>
#include <utility>

namespace {
// Whole seconds since the epoch, so 1234567890 gives documentsPath()/1234567890.mp3.
std::string pathNamedAfterNow() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return documentsPath() + "/" + std::to_string(seconds.count()) + ".mp3";
}
} // namespace

VQMp3RecordingClient& VQMp3RecordingClient::sharedClient() {
    // Function-local statics: the client and its termination observer are made together on the
    // first call, and the observer's own call finds the client already made.
    static Shared<VQMp3RecordingClient> client;
    // Never destroyed, so a recording still open when the application ends is finished as it terminates.
    static Shared<NSNotificationCenter::ObserverToken> finishAtTermination(
        NSNotificationCenter::defaultCenter().addObserverForName(
            UIApplicationWillTerminateNotification, nullptr, nullptr,
            [](const NSNotification&) { sharedClient().stop(); }));
    return *client;
}

VQMp3RecordingClient::VQMp3RecordingClient()
    : recorder_(std::make_unique<VQRecorder>()), recordingQueue_(std::make_shared<ChunkArray>()) {
    // The recorder's own array is replaced by recordingQueue_, so the recorder and every encode
    // operation share one array.
    attachRecorder();
}

void VQMp3RecordingClient::attachRecorder() {
    recorder_->setRecordQueue(recordingQueue_);
    std::weak_ptr<bool> alive = alive_;
    // The report is posted to the main queue, where this client's methods run; alive tells the
    // closure whether this still points at a live client before it reads onInputEnded.
    recorder_->onInputEnded = [this, alive](const std::string& reason) {
        DispatchQueue::main().async([this, alive, reason] {
            if (!alive.expired() && onInputEnded) onInputEnded(reason);
        });
    };
}

VQMp3RecordingClient::~VQMp3RecordingClient() {
    // The recorder stops first so no chunk arrives after the operation has drained the array.
    recorder_->stopRecording();
    finishEncodeOperation();
}

void VQMp3RecordingClient::setRecorder(std::unique_ptr<VQRecorder> recorder) {
    // Assigning destroys the old recorder; attachRecorder then gives the new one the shared array
    // and the end report.
    recorder_ = std::move(recorder);
    attachRecorder();
}

Result<void> VQMp3RecordingClient::start() {
    cancelPendingStart();
    return beginSegment(CaptureStart::startRecording);
}

Result<void> VQMp3RecordingClient::resume() {
    // Already capturing: no second segment is begun.
    if (recorder_->isRecording()) return {};
    return beginSegment(CaptureStart::resumeRecording);
}

void VQMp3RecordingClient::startWhenOpen(std::function<void(Result<void>)> started,
                                         std::optional<Mp3FileLayout> known) {
    cancelPendingStart();
    // A running operation is finished first, so its recordedPath can update currentMp3File_ before
    // the path is chosen.
    if (encodeOperation_ && !encodeOperation_->isFinished()) finishEncodeOperation();
    const std::string path = currentMp3File_.value_or(pathNamedAfterNow());
    if (auto standing = visitFileStandsAt(path); !standing) {
        started(standing);
        return;
    }
    // A new recording with no file yet has nothing to walk: the file is created here and started
    // runs before this returns.
    if (!continuesFile_ && !visitFile_) {
        started(beginSegment(CaptureStart::startRecording, path, openSegmentFile(path)));
        return;
    }
    startPending_ = true;
    ++walksUnderWay_;
    // A cancelPendingStart after this point raises startGeneration_, so a walk captured at 3 that
    // ends after a pause (now 4) only closes its file.
    const std::uint64_t generation = startGeneration_;
    std::weak_ptr<bool> alive = alive_;
    DispatchQueue::global(QualityOfService::userInitiated)
        .async([this, alive, generation, path, started, known = std::move(known)] {
            // Held in a shared_ptr so that the closure posted to the main queue captures the
            // move-only result by copy.
            auto file = std::make_shared<Result<std::unique_ptr<Mp3RecordingFile>>>(
                Mp3RecordingFile::open(path, known ? &*known : nullptr));
            DispatchQueue::main().async([this, alive, generation, path, started, file] {
                if (alive.expired()) return;
                // Decremented before the callbacks, so afterWalks_ runs only when this was the
                // last walk.
                --walksUnderWay_;
                if (generation == startGeneration_) {
                    startPending_ = false;
                    started(*file ? beginSegment(CaptureStart::startRecording, path, std::move(*file))
                                  : Result<void>(file->error()));
                } else if (*file) {
                    file->value().reset(); // a cancelled start's file is closed before anything puts it back
                }
                if (walksUnderWay_ == 0) {
                    // std::exchange empties the list before any callback runs, so a callback that
                    // starts another walk and defers more work adds to a new list, not to the one
                    // being iterated.
                    for (auto& then : std::exchange(afterWalks_, {}))
                        then();
                }
            });
        });
}

void VQMp3RecordingClient::whenNoFileIsRead(std::function<void()> then) {
    if (walksUnderWay_ == 0) {
        then();
        return;
    }
    afterWalks_.push_back(std::move(then));
}

void VQMp3RecordingClient::cancelPendingStart() {
    // Raising the generation is the whole cancel: the walk still reads to its end and still counts
    // in walksUnderWay_.
    ++startGeneration_;
    startPending_ = false;
}

void VQMp3RecordingClient::pause() {
    cancelPendingStart();
    // The recorder pauses first so its partly filled buffer reaches the array before the operation
    // drains it.
    recorder_->pauseRecording();
    finishEncodeOperation();
}

void VQMp3RecordingClient::stop() {
    cancelPendingStart();
    recorder_->stopRecording();
    finishEncodeOperation();
}

Result<void> VQMp3RecordingClient::visitFileStandsAt(const std::string& path,
                                                     std::optional<int> opened) const {
    // Before the visit has a file, any path passes.
    if (!visitFile_) return {};
    if (visitFile_->path() == path &&
        (opened ? visitFile_->isFileAt(*opened)
                : visitFile_->whereabouts() == IdentifiedFile::Whereabouts::atItsPath))
        return {};
    // Another program moved, deleted or replaced it: nothing else is recorded into in its place.
    return Error{lastPathComponent(visitFile_->path()) + " " +
                 IdentifiedFile::whereaboutsText(visitFile_->whereabouts(), "recorded")};
}

Result<void> VQMp3RecordingClient::beginSegment(CaptureStart captureStart) {
    if (encodeOperation_ && !encodeOperation_->isFinished()) finishEncodeOperation();
    const std::string path = currentMp3File_.value_or(pathNamedAfterNow());
    if (auto standing = visitFileStandsAt(path); !standing) return standing;
    return beginSegment(captureStart, path, openSegmentFile(path));
}

Result<std::unique_ptr<Mp3RecordingFile>>
VQMp3RecordingClient::openSegmentFile(const std::string& path, const Mp3FileLayout* known) const {
    // A visit that continues a file, or has already made one, only opens it and never creates one
    // at path.
    if (continuesFile_ || visitFile_) return Mp3RecordingFile::open(path, known);
    return Mp3RecordingFile::create(path);
}

Result<void> VQMp3RecordingClient::beginSegment(CaptureStart captureStart, const std::string& path,
                                                Result<std::unique_ptr<Mp3RecordingFile>> file) {
    if (encodeOperation_ && !encodeOperation_->isFinished()) finishEncodeOperation();
    // Until a new operation is set, lastSegmentWroteFrames reports false.
    encodeOperation_.reset();
    lastError_.reset();
    // The file and the encoder first: a failure leaves the input closed and the file as it was.
    if (!file) {
        // What stands at the path now (a link, another file, nothing) is not the visit's: say what became of
        // it.
        if (auto standing = visitFileStandsAt(path); !standing) return standing;
        return file.error();
    }
    // Checked again against the descriptor actually opened, which refuses a file swapped in
    // between the path check and the open.
    if (auto standing = visitFileStandsAt(path, (*file)->descriptor()); !standing) return standing;
    // An unlisted new file has no path yet; finishEncodeOperation identifies it once it takes its
    // name.
    if (!visitFile_ && (*file)->path()) {
        if (auto identified = (*file)->identify()) visitFile_ = std::move(*identified);
    }
    auto settings = Mp3EncoderSettings::fromUserDefaults(NSUserDefaults::standardUserDefaults());
    // A file that already holds a stream sets the encoder's format, so the appended stream matches
    // it.
    if (const auto& format = (*file)->streamFormat())
        settings = settings.continuing(*format, (*file)->averageBitRate());
    auto encoder = Mp3Encoder::make(settings);
    if (!encoder) return encoder.error();

    // Chunks left from a paused segment are dropped, so the new stream starts with this segment's
    // audio.
    recordingQueue_->removeAllObjects();
    auto captured = captureStart == CaptureStart::startRecording ? recorder_->startRecording()
                                                                 : recorder_->resumeRecording();
    // Returning here releases the opened file and the encoder without writing to the file.
    if (!captured) return captured.error();

    encodeOperation_ = std::make_shared<VQMp3EncodeOperation>();
    encodeOperation_->setCurrentMp3File(path);
    encodeOperation_->setRecordingFile(std::move(*file));
    encodeOperation_->setEncoder(std::move(*encoder));
    encodeOperation_->setRecordQueue(recordingQueue_);
    std::weak_ptr<bool> alive = alive_;
    // Held weakly, since the operation owns onFirstError and a strong reference would keep it
    // alive forever.
    std::weak_ptr<VQMp3EncodeOperation> segment = encodeOperation_;
    encodeOperation_->onFirstError = [this, alive, segment](const Error& error) {
        DispatchQueue::main().async([this, alive, segment, error] {
            // An error of a segment that has been replaced since is no longer news.
            if (alive.expired() || segment.lock() != encodeOperation_) return;
            publishError(error);
        });
    };
    opetaionQueue_.addOperation(encodeOperation_);
    return {};
}

void VQMp3RecordingClient::finishEncodeOperation() {
    if (!encodeOperation_) return;
    encodeOperation_->stopRecording();
    // Blocks the main thread until the operation has drained, flushed and finished the file.
    encodeOperation_->waitUntilFinished();
    // A new recording's file has its name once its first frame is in; the next segment continues it there.
    if (auto named = encodeOperation_->recordedPath()) currentMp3File_ = *named;
    // Only a new visit takes over the file's identity; a continued visit keeps the identity it
    // began with.
    if (!visitFile_) visitFile_ = encodeOperation_->recordedFile();
    // If the operation's own report is still queued on the main queue, it later finds lastError_
    // already set and changes nothing.
    if (auto error = encodeOperation_->lastError()) publishError(*error);
}

void VQMp3RecordingClient::publishError(const Error& error) {
    if (lastError_) return;
    lastError_ = error;
    if (onError) onError(error);
}

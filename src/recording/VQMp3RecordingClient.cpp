#include "recording/VQMp3RecordingClient.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Shared.h"
#include "platform/uikit/UIApplication.h"

VQMp3RecordingClient& VQMp3RecordingClient::sharedClient() {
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
    recorder_->setRecordQueue(recordingQueue_);
}

VQMp3RecordingClient::~VQMp3RecordingClient() {
    recorder_->stopRecording();
    finishEncodeOperation();
}

void VQMp3RecordingClient::setRecorder(std::unique_ptr<VQRecorder> recorder) {
    recorder_ = std::move(recorder);
    recorder_->setRecordQueue(recordingQueue_);
}

void VQMp3RecordingClient::start() {
    beginSegment(CaptureStart::startRecording);
}

void VQMp3RecordingClient::resume() {
    if (recorder_->isRecording()) return;
    beginSegment(CaptureStart::resumeRecording);
}

void VQMp3RecordingClient::pause() {
    recorder_->pauseRecording();
    finishEncodeOperation();
}

void VQMp3RecordingClient::stop() {
    recorder_->stopRecording();
    finishEncodeOperation();
}

void VQMp3RecordingClient::beginSegment(CaptureStart captureStart) {
    if (encodeOperation_ && !encodeOperation_->isFinished()) finishEncodeOperation();
    encodeOperation_.reset();
    lastError_.reset();
    recordingQueue_->removeAllObjects();
    if (captureStart == CaptureStart::startRecording)
        recorder_->startRecording();
    else
        recorder_->resumeRecording();
    encodeOperation_ = std::make_shared<VQMp3EncodeOperation>();
    encodeOperation_->setCurrentMp3File(currentMp3File_);
    encodeOperation_->setRecordQueue(recordingQueue_);
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<VQMp3EncodeOperation> segment = encodeOperation_;
    encodeOperation_->onFirstError = [this, alive, segment](const Error& error) {
        DispatchQueue::main().async([this, alive, segment, error] {
            // An error of a segment that has been replaced since is no longer news.
            if (alive.expired() || segment.lock() != encodeOperation_) return;
            publishError(error);
        });
    };
    opetaionQueue_.addOperation(encodeOperation_);
}

void VQMp3RecordingClient::finishEncodeOperation() {
    if (!encodeOperation_) return;
    encodeOperation_->stopRecording();
    encodeOperation_->waitUntilFinished();
    if (auto error = encodeOperation_->lastError()) publishError(*error);
}

void VQMp3RecordingClient::publishError(const Error& error) {
    if (lastError_) return;
    lastError_ = error;
    if (onError) onError(error);
}

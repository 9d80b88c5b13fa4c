/*
 * Forwards every call to the process's shared recording client. The level is read from whatever
 * recorder that client holds at the time of the call.
 */
#include "recording/VQQuorvaneWrapper.h"

#include "platform/foundation/Shared.h"
#include "recording/VQMp3RecordingClient.h"

VQQuorvaneWrapper& VQQuorvaneWrapper::shared() {
    static Shared<VQQuorvaneWrapper> wrapper(new VQQuorvaneWrapper());
    return *wrapper;
}

float VQQuorvaneWrapper::getAveragePower() const {
    return VQMp3RecordingClient::sharedClient().recorder().getAveragePower();
}

void VQQuorvaneWrapper::setFilePath(const std::string& path) {
    // This begins a new visit: the earlier file's identity is dropped, and the next start creates
    // a new file.
    VQMp3RecordingClient::sharedClient().setCurrentMp3File(path);
}

Result<void> VQQuorvaneWrapper::start() {
    return VQMp3RecordingClient::sharedClient().start();
}
void VQQuorvaneWrapper::pause() {
    VQMp3RecordingClient::sharedClient().pause();
}
Result<void> VQQuorvaneWrapper::resume() {
    return VQMp3RecordingClient::sharedClient().resume();
}
void VQQuorvaneWrapper::stop() {
    VQMp3RecordingClient::sharedClient().stop();
}

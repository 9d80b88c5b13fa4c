#include "platform/system/MicrophonePermission.h"

#include "platform/system/PermissionPrompt.h"
#include "platform/system/PermissionStore.h"

namespace {
const char* const key = "microphone";
}

AVAudioSessionRecordPermission MicrophonePermission::recordPermission() {
    auto answer = PermissionStore::answerFor(key);
    if (!answer) return AVAudioSessionRecordPermission::undetermined;
    return *answer ? AVAudioSessionRecordPermission::granted : AVAudioSessionRecordPermission::denied;
}

void MicrophonePermission::requestRecordPermission(std::function<void(bool granted)> completion) {
    if (auto answer = PermissionStore::answerFor(key)) {
        if (completion) completion(*answer);
        return;
    }
    PermissionPrompt::ask("Quorvane would like to use the microphone. Allow? (y/n)", [completion](bool allowed) {
        PermissionStore::setAnswer(key, allowed);
        if (completion) completion(allowed);
    });
}

void MicrophonePermission::setRecordPermission(AVAudioSessionRecordPermission permission) {
    if (permission == AVAudioSessionRecordPermission::undetermined)
        PermissionStore::setAnswer(key, std::nullopt);
    else
        PermissionStore::setAnswer(key, permission == AVAudioSessionRecordPermission::granted);
}

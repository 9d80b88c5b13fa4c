#include "platform/system/MicrophonePermission.h"

#include "platform/system/PermissionPrompt.h"
#include "platform/system/PermissionStore.h"

namespace {
const char* const microphoneKey = "microphone";
}

AVAudioSessionRecordPermission MicrophonePermission::recordPermission() {
    auto answer = PermissionStore::answerFor(microphoneKey);
    if (!answer) return AVAudioSessionRecordPermission::undetermined;
    return *answer ? AVAudioSessionRecordPermission::granted : AVAudioSessionRecordPermission::denied;
}

void MicrophonePermission::requestRecordPermission(std::function<void(bool granted)> completion) {
    if (auto answer = PermissionStore::answerFor(microphoneKey)) {
        if (completion) completion(*answer);
        return;
    }
    PermissionPrompt::ask("Quorvane would like to use the microphone. Allow? (y/n)",
                          [completion](bool allowed) {
                              PermissionStore::setAnswer(microphoneKey, allowed);
                              if (completion) completion(allowed);
                          });
}

void MicrophonePermission::setRecordPermission(AVAudioSessionRecordPermission permission) {
    if (permission == AVAudioSessionRecordPermission::undetermined)
        PermissionStore::setAnswer(microphoneKey, std::nullopt);
    else
        PermissionStore::setAnswer(microphoneKey, permission == AVAudioSessionRecordPermission::granted);
}

#pragma once

#include <functional>

enum class AVAudioSessionRecordPermission { undetermined, denied, granted };

// The record permission of the audio session. Undetermined until the first request; the request asks
// the person at the device (PermissionPrompt) and keeps the answer in the data folder. A request when
// the answer is known answers at once. Tests set the state directly.
//
// Main thread only; the completion runs on the main thread (at once or when the person answers).
class MicrophonePermission {
  public:
    static AVAudioSessionRecordPermission recordPermission();
    static void requestRecordPermission(std::function<void(bool granted)> completion);
    static void setRecordPermission(AVAudioSessionRecordPermission permission);
};

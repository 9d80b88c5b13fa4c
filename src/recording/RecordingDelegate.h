#pragma once

class PZAudioManager;

// What the file-based audio manager tells whoever watches its recording, on the main thread.
class RecordingDelegate {
  public:
    virtual ~RecordingDelegate() = default;
    // The recorder's time and meters were read again.
    virtual void recordingDidUpdate(PZAudioManager& manager) = 0;
    virtual void recordingDidFinish(PZAudioManager& manager) = 0;
};

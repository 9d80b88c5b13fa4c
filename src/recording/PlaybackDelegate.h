#pragma once

class PZAudioManager;

// What the file-based audio manager tells whoever watches its playback, on the main thread.
class PlaybackDelegate {
  public:
    virtual ~PlaybackDelegate() = default;
    // progress: 0...1 of the file played.
    virtual void playbackDidUpdate(PZAudioManager& manager, double progress) = 0;
    virtual void playbackDidFinish(PZAudioManager& manager, bool successfully) = 0;
};

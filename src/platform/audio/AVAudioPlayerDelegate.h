#pragma once

#include "platform/foundation/Result.h"

#include <optional>

class AVAudioPlayer;

// What an audio player tells its owner, on the main thread.
class AVAudioPlayerDelegate {
  public:
    virtual ~AVAudioPlayerDelegate() = default;
    // The sound has ended (successfully: it played to the end of the file).
    virtual void audioPlayerDidFinishPlaying(AVAudioPlayer& /*player*/, bool /*successfully*/) {}
    // The file stopped decoding part way; the player has stopped there.
    virtual void audioPlayerDecodeErrorDidOccur(AVAudioPlayer& /*player*/, std::optional<Error> /*error*/) {}
};

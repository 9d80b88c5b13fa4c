#pragma once

#include "platform/foundation/Result.h"

#include <optional>

class AVAudioRecorder;

// What a file recorder tells its owner, on the main thread.
class AVAudioRecorderDelegate {
  public:
    virtual ~AVAudioRecorderDelegate() = default;
    // The recording was stopped and its file completed (successfully: nothing failed on the way).
    virtual void audioRecorderDidFinishRecording(AVAudioRecorder& /*recorder*/, bool /*successfully*/) {}
    // Encoding or writing failed; the recorder keeps capturing but writes nothing more.
    virtual void audioRecorderEncodeErrorDidOccur(AVAudioRecorder& /*recorder*/,
                                                  std::optional<Error> /*error*/) {}
};

#pragma once

#include "platform/foundation/Result.h"

#include <string>

// The level facade the recording screen polls, and pass-throughs to the shared recording client.
// Every method runs on the main thread.
class VQQuorvaneWrapper {
  public:
    static VQQuorvaneWrapper& shared();

    // The shared client's recorder's level: linear 0 to 1 while recording, -160 otherwise.
    float getAveragePower() const;

    void setFilePath(const std::string& path);
    Result<void> start();
    void pause();
    Result<void> resume();
    void stop();

  private:
    VQQuorvaneWrapper() = default;
};

#pragma once

#include "shared/File.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the player screen shows of the list it was handed: the current file's name, size and speed, the
// total and the elapsed time, and the fraction played. Reports through optional closures, which the
// screen binds; main thread only.
class PlayerViewModel {
  public:
    std::vector<std::shared_ptr<File>> records;
    std::int64_t currentIndex = 0;
    std::function<void(const std::string& name)> onFileNameChanged;
    std::function<void(const std::string& size)> onFileSizeChanged;
    std::function<void(const std::string& time)> onMaxTimeChanged;
    std::function<void(const std::string& time, float seconds)> onCurrentTimeChanged;
    std::function<void(double fractionPlayed)> onProgressChanged;
    std::function<void(bool playing)> onPlayStateChanged;
    std::function<void(float rate)> onSpeedChanged;
    // Seconds.
    double totalDuration = 0;

    // The file at currentIndex; none when the index lies outside the list.
    std::shared_ptr<File> currentFile() const;
    // Reports the current file's name, size text ("0.0" when its size cannot be read) and the stored speed.
    void loadCurrentFile();
    // Reports the elapsed time, and the fraction played when the total is known.
    void updateCurrentTime(double seconds);
    // "mm:ss" below an hour, "hh:mm:ss" from an hour on, of the whole seconds.
    std::string formatTime(double seconds) const;
};

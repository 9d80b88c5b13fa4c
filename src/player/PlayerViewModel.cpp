#include "player/PlayerViewModel.h"

#include "settings/AudioSettingsManager.h"
#include "shared/FileTexts.h"

#include <cmath>
#include <cstdio>

std::shared_ptr<File> PlayerViewModel::currentFile() const {
    if (currentIndex < 0 || currentIndex >= static_cast<std::int64_t>(records.size())) return nullptr;
    return records[static_cast<std::size_t>(currentIndex)];
}

void PlayerViewModel::loadCurrentFile() {
    const auto file = currentFile();
    if (!file) return;
    if (onFileNameChanged) onFileNameChanged(file->url.lastPathComponent());
    if (onFileSizeChanged) onFileSizeChanged(fileSizeText(file->url).value_or("0.0"));
    if (onSpeedChanged) onSpeedChanged(AudioSettingsManager::shared().playbackSpeed());
}

void PlayerViewModel::updateCurrentTime(double seconds) {
    if (onCurrentTimeChanged) onCurrentTimeChanged(formatTime(seconds), static_cast<float>(seconds));
    if (totalDuration > 0 && onProgressChanged) onProgressChanged(seconds / totalDuration);
}

std::string PlayerViewModel::formatTime(double seconds) const {
    // A time that is no number of seconds (never from a player) reads as 0 instead of overflowing.
    const long long whole =
        std::isfinite(seconds) && seconds > 0 && seconds < 1e15 ? static_cast<long long>(seconds) : 0;
    char text[48];
    if (whole < 3600) {
        std::snprintf(text, sizeof text, "%02lld:%02lld", whole % 3600 / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole % 3600 / 60, whole % 60);
    }
    return text;
}

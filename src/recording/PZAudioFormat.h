#pragma once

#include <optional>

// The file formats of the file-based audio manager, by raw value.
enum class PZAudioFormat { wave = 0, caf = 1, aac = 2, mp4 = 3, m4a = 4, mp3 = 5 };

// None for a raw value outside 0...5.
std::optional<PZAudioFormat> PZAudioFormatWithRawValue(int rawValue);

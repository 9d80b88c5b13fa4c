#pragma once

#include <optional>

// The recording qualities of the file-based audio manager, by raw value.
enum class PZAudioQuality { lowK = 0, mediumK = 1, highK = 2, extraHighK = 3 };

// None for a raw value outside 0...3.
std::optional<PZAudioQuality> PZAudioQualityWithRawValue(int rawValue);

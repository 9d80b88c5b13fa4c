#pragma once

#include <cstdint>

// Where the recording screen stands: made (idle), recording, paused (also after a save), or cancelled.
enum class RecordingState : std::uint8_t { idle = 0, recording = 1, paused = 2, stopped = 3 };

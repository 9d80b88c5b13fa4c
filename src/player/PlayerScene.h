#pragma once

#include "platform/uikit/CGGeometry.h"

// The height of each waveform view as the scene lays it out (the player sets it back after hiding one).
inline constexpr CGFloat playerWaveformHeight = 180;

// Registers the scene "PlayerViewController" of the storyboard "Files": the file's name and size, the two
// waveform views one over the other, the seek slider with the elapsed and total time, the skip and
// play/pause buttons, the three speed buttons and the intro view, with the outlets wired. Call once at
// start-up.
void registerPlayerScene();

#pragma once

#include "platform/audio/AVAudioPlayer.h"
#include "platform/audio/AVAudioPlayerDelegate.h"
#include "shared/File.h"

#include <memory>

// How both players open their file: an audio player with the delegate and rate changes enabled, the audio
// session set to playback and active, at the stored speed. None, with a console line, when the file
// cannot be opened; the session is set up either way.
std::shared_ptr<AVAudioPlayer> openPlayerAtStoredSpeed(const File& file,
                                                       std::weak_ptr<AVAudioPlayerDelegate> delegate);

// A speed the user chose: the player (when there is one) plays at it, and it is stored as the speed of
// every player to come.
void playAndStoreSpeed(AVAudioPlayer* player, float speed);

#pragma once

#include "platform/audio/Mp3FrameHeader.h"
#include "platform/foundation/NSUserDefaults.h"

#include <lame/lame.h>
#include <optional>

// What the encoder is set to for one recording segment, from the stored recording settings:
// "AudioInputChannel" (1 or 2) the channel count, "InputChannelMode" (0 stereo, 1 joint stereo, 2 mono)
// the mode, "AudioQuality" (2 Low, 5 Medium, 7 High, as the settings screen names them) the quality, and
// "AudioBitRate" the bit rate in kbit/s. Values that are absent or out of range give the first-launch
// choice (two channels, joint stereo, Medium); an absent bit rate is 0, LAME's own default.
struct Mp3EncoderSettings {
    int numChannels = 2;
    MPEG_mode mode = JOINT_STEREO;
    // LAME's scale: 0 is the best (slowest) and 9 the worst.
    int quality = 5;
    int bitRate = 0;
    // A checksum in every frame (the stream continued has one).
    bool errorProtection = false;
    // Of the captured PCM.
    int sampleRate = 16000;
    // Of the stream; a new recording keeps the captured rate.
    int outputSampleRate = 16000;
    // The frame header's bits; LAME marks its streams original, not copyrighted and without emphasis.
    bool copyright = false;
    bool original = true;
    int emphasis = 0;
    // A continuation: the stream must come out at exactly this rate, mode and error protection, and at
    // this bit rate unless the stream continued varies anyway; an encoder that would write anything else
    // refuses (Mp3Encoder::make) rather than change the file's format in its middle.
    bool formatMustHold = false;
    bool bitRateMustHold = false;

    static Mp3EncoderSettings fromUserDefaults(const NSUserDefaults& defaults);
    // These settings for a stream that follows one whose first frame of sound is this: its rate, channels,
    // channel mode, checksums, copyright, original and emphasis bits and bit rate, so players read the file
    // as one (the captured rate is resampled). A stream whose frames vary in bit rate (averageBitRate,
    // kbit/s) is followed at the lowest standard rate at or above its average, so the new sound is never
    // worse than the old on average, not at the rate of its first frame, which after a quiet start is the
    // lowest there is.
    Mp3EncoderSettings continuing(const Mp3FrameHeader& stream,
                                  std::optional<double> averageBitRate = std::nullopt) const;
};

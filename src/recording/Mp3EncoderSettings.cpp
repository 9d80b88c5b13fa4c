#include "recording/Mp3EncoderSettings.h"

#include "shared/SettingsKeys.h"

Mp3EncoderSettings Mp3EncoderSettings::fromUserDefaults(const NSUserDefaults& defaults) {
    Mp3EncoderSettings settings;
    settings.bitRate = static_cast<int>(defaults.integerForKey(SettingsKey::audioBitRate));

    if (auto channels = defaults.integerForKey(SettingsKey::audioInputChannel);
        channels == 1 || channels == 2)
        settings.numChannels = static_cast<int>(channels);

    // Absent reads as 0, which is also "Stereo", so presence is asked separately.
    if (defaults.objectForKey(SettingsKey::inputChannelMode)) {
        switch (defaults.integerForKey(SettingsKey::inputChannelMode)) {
        case 0:
            settings.mode = STEREO;
            break;
        case 1:
            settings.mode = JOINT_STEREO;
            break;
        case 2:
            settings.mode = MONO;
            break;
        default:
            break;
        }
    }

    // The settings screen calls 7 "High" and 2 "Low"; LAME's scale runs the other way.
    switch (defaults.integerForKey(SettingsKey::audioQuality)) {
    case 2:
        settings.quality = 7;
        break;
    case 5:
        settings.quality = 5;
        break;
    case 7:
        settings.quality = 2;
        break;
    default:
        break;
    }
    return settings;
}

Mp3EncoderSettings Mp3EncoderSettings::continuing(const Mp3FrameHeader& stream,
                                                  std::optional<double> averageBitRate) const {
    Mp3EncoderSettings settings = *this;
    settings.outputSampleRate = stream.sampleRate;
    settings.numChannels = stream.channelCount();
    settings.bitRate =
        averageBitRate ? Mp3FrameHeader::bitRateAtLeast(stream.version, *averageBitRate) : stream.bitRate;
    settings.errorProtection = stream.hasChecksum;
    settings.copyright = stream.copyright;
    settings.original = stream.original;
    settings.emphasis = stream.emphasis;
    settings.formatMustHold = true;
    settings.bitRateMustHold = !averageBitRate;
    switch (stream.channelMode) {
    case Mp3FrameHeader::ChannelMode::mono:
        settings.mode = MONO;
        break;
    case Mp3FrameHeader::ChannelMode::jointStereo:
        settings.mode = JOINT_STEREO;
        break;
    case Mp3FrameHeader::ChannelMode::stereo:
        settings.mode = STEREO;
        break;
    case Mp3FrameHeader::ChannelMode::dualChannel:
        settings.mode = DUAL_CHANNEL;
        break;
    }
    return settings;
}

#include "device/SpeakerChoice.h"

#include "platform/audio/AlsaAudioOutput.h"
#include "platform/audio/AudioOutputFactories.h"
#include "platform/audio/AudioSession.h"

AudioOutputFactory speakerOutputFactory(const std::string& choice) {
    if (choice == "null") return nullOutputFactory();
    const std::string prefix = "alsa:";
    return alsaOutputFactory(choice.rfind(prefix, 0) == 0 ? choice.substr(prefix.size())
                                                          : std::string(AlsaAudioOutput::defaultDevice));
}

void applySpeakerChoice(const std::string& choice) {
    AudioSession::sharedInstance().setOutputFactory(speakerOutputFactory(choice));
}

#include "platform/audio/AudioOutputFactories.h"

#include "platform/audio/AlsaAudioOutput.h"
#include "platform/audio/NullAudioOutput.h"
#include "platform/foundation/Console.h"

#include <atomic>
#include <memory>

AudioOutputFactory nullOutputFactory() {
    return [](PCMFormat format) -> Result<std::unique_ptr<AudioOutput>> {
        return std::unique_ptr<AudioOutput>(std::make_unique<NullAudioOutput>(format));
    };
}

AudioOutputFactory alsaOutputFactory(const std::string& device) {
    auto fellBack = std::make_shared<std::atomic<bool>>(false);
    return [device, fellBack](PCMFormat format) -> Result<std::unique_ptr<AudioOutput>> {
        auto output = AlsaAudioOutput::open(device, format);
        if (output) return std::unique_ptr<AudioOutput>(std::move(*output));
        if (!fellBack->exchange(true))
            consoleLog(output.error().localizedDescription + "; the sound goes to the null output");
        return std::unique_ptr<AudioOutput>(std::make_unique<NullAudioOutput>(format));
    };
}

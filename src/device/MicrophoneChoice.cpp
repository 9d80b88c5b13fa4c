#include "device/MicrophoneChoice.h"

#include "device/CaptureGateTestHook.h"

#include "platform/audio/AlsaCaptureSource.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/FileCaptureSource.h"
#include "platform/audio/SilenceCaptureSource.h"
#include "platform/audio/ToneCaptureSource.h"
#include "platform/foundation/Console.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace {
using SourceResult = Result<std::unique_ptr<AudioCaptureSource>>;

template <class Source> SourceResult asCaptureSource(Result<std::unique_ptr<Source>> opened) {
    if (!opened) return opened.error();
    return std::unique_ptr<AudioCaptureSource>(std::move(*opened));
}

std::string valueAfterPrefix(const std::string& choice, const std::string& prefix) {
    return choice.rfind(prefix, 0) == 0 ? choice.substr(prefix.size()) : std::string();
}

std::optional<double> frequencyFromText(const std::string& text) {
    double frequency = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frequency);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return frequency;
}

// A tone at or above half the sample rate records silence or a false pitch; "nan" and "inf" read as
// numbers but are no frequency.
Result<double> toneFrequency(const std::string& choice, int sampleRate) {
    const auto frequency = choice == "tone" ? std::optional(ToneCaptureSource::defaultFrequency)
                                            : frequencyFromText(valueAfterPrefix(choice, "tone:"));
    const double highest = sampleRate / 2.0;
    if (!frequency || !std::isfinite(*frequency) || *frequency <= 0 || *frequency >= highest) {
        std::ostringstream line;
        line << "The microphone tone needs a frequency in hertz above 0 and below " << highest
             << " Hz (half the sample rate), as in --mic tone:440, not \""
             << valueAfterPrefix(choice, "tone:") << "\"";
        return Error{line.str()};
    }
    return *frequency;
}
} // namespace

AudioCaptureSourceFactory microphoneSourceFactory(const std::string& choice, CapturePace pace) {
    if (choice == "silence")
        return [pace](int sampleRate) -> SourceResult {
            return std::unique_ptr<AudioCaptureSource>(new SilenceCaptureSource(sampleRate, pace));
        };
    if (choice == "tone" || choice.rfind("tone:", 0) == 0)
        return [choice, pace](int sampleRate) -> SourceResult {
            const auto frequency = toneFrequency(choice, sampleRate);
            if (!frequency) {
                consoleLog(frequency.error().localizedDescription);
                return frequency.error();
            }
            return std::unique_ptr<AudioCaptureSource>(new ToneCaptureSource(*frequency, sampleRate, pace));
        };
    if (choice.rfind("file:", 0) == 0)
        return [path = valueAfterPrefix(choice, "file:"), pace](int sampleRate) -> SourceResult {
            auto source = asCaptureSource(FileCaptureSource::open(path, sampleRate, pace));
            if (!source)
                consoleLog("The microphone file cannot be read: " + source.error().localizedDescription);
            return source;
        };
    const std::string device = choice.rfind("alsa:", 0) == 0 ? valueAfterPrefix(choice, "alsa:")
                                                             : std::string(AlsaCaptureSource::defaultDevice);
    return [device](int sampleRate) -> SourceResult {
        auto source = asCaptureSource(AlsaCaptureSource::open(device, sampleRate));
        if (!source)
            consoleLog(
                source.error().localizedDescription +
                "; nothing is recorded. Other microphones: --mic alsa:DEVICE, file:PATH, tone[:HZ], silence");
        return source;
    };
}

void applyMicrophoneChoice(const std::string& choice) {
    AudioSession::sharedInstance().setInputSourceFactory(
        gatedForTestIfAsked(microphoneSourceFactory(choice, CapturePace::realTime)));
}

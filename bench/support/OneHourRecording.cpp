#include "OneHourRecording.h"

#include "platform/audio/AudioSession.h"
#include "platform/audio/SilenceCaptureSource.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "recording/Mp3Encoder.h"
#include "recording/RecordingScene.h"
#include "settings/FirstLaunchDefaults.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace {
constexpr int seconds = 3600;
// What the recorder hands the encoder at a time: 3,200 bytes.
constexpr std::size_t chunkSamples = 1600;

bool writeOneHourRecording(const std::string& path) {
    setUserDefaults();
    const auto settings = Mp3EncoderSettings::fromUserDefaults(NSUserDefaults::standardUserDefaults());
    auto encoder = Mp3Encoder::make(settings);
    std::ofstream file(path, std::ios::binary);
    if (!encoder || !file) return false;
    auto write = [&](const Result<Data>& encoded) {
        return encoded && file.write(reinterpret_cast<const char*>(encoded->data()),
                                     static_cast<std::streamsize>(encoded->size()));
    };
    const int rate = settings.sampleRate;
    std::vector<std::int16_t> chunk(chunkSamples);
    for (std::size_t first = 0; first < static_cast<std::size_t>(seconds) * rate; first += chunkSamples) {
        for (std::size_t i = 0; i < chunkSamples; ++i) {
            const double t = static_cast<double>(first + i) / rate;
            const int second = static_cast<int>(t);
            const double loudness = second % 7 == 6 ? 0.0 : 0.2 + 0.7 * std::abs(std::sin(second * 0.37));
            chunk[i] = static_cast<std::int16_t>(32767 * loudness * std::sin(2 * std::numbers::pi * 220 * t));
        }
        if (!write((*encoder)->encode(chunk))) return false;
    }
    return write((*encoder)->flush()) && file.flush();
}
} // namespace

std::string makeOneHourRecordingIn(const std::string& folder) {
    const std::string recording = folder + "/one-hour.mp3";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ApplicationHome::setPath(folder);
    if (error || !writeOneHourRecording(recording)) {
        std::fprintf(stderr, "cannot write the recording %s\n", recording.c_str());
        return "";
    }
    return recording;
}

std::string makeTenHourRecordingFrom(const std::string& oneHour) {
    const std::string path = std::filesystem::path(oneHour).parent_path().string() + "/ten-hours.mp3";
    std::ofstream out(path, std::ios::binary);
    for (int hour = 0; hour < 10; ++hour) {
        std::ifstream in(oneHour, std::ios::binary);
        out << in.rdbuf();
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write the recording %s\n", path.c_str());
        return "";
    }
    return path;
}

std::shared_ptr<UINavigationController> showRecordingNavigation() {
    setConsoleSink([](std::string_view) {});
    AudioSession::sharedInstance().setInputSourceFactory(
        [](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
            return std::unique_ptr<AudioCaptureSource>(
                std::make_unique<SilenceCaptureSource>(sampleRate, CapturePace::realTime));
        });
    registerRecordingScene();
    auto navigation =
        UINavigationController::initWithRootViewController(std::make_shared<UIViewController>());
    static std::shared_ptr<UIWindow> window;
    window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    return navigation;
}

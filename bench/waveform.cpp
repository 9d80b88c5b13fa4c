// Analysing a one-hour recording into 1,000 waveform columns, against decoding it alone with FFmpeg and
// against FFmpeg's own waveform picture. The recording is made by the recorder's own encoder with the
// first-launch settings (16 kHz, two channels, joint stereo, 160 kbit/s), fed in the recorder's 0.1 s
// chunks. Each run is a child process, so its time and peak memory are its own; every side runs five
// times and the best time counts (peak memory: the highest of the five).

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/URL.h"
#include "recording/Mp3Encoder.h"
#include "settings/FirstLaunchDefaults.h"
#include "waveform/WaveformAnalyzer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int seconds = 3600;
constexpr int columns = 1000;
constexpr int rounds = 5;
// What the recorder hands the encoder at a time: 3,200 bytes.
constexpr std::size_t chunkSamples = 1600;

// Speech-like: a tone whose loudness swells and falls, with a pause every few seconds.
bool writeRecording(const std::string& path) {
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

struct Measurement {
    double seconds = 0;
    double peakMegabytes = 0;
    bool ok = false;
};

// Runs work in a child process and measures its wall time and peak resident memory.
Measurement measure(const std::function<int()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) _exit(work());
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return {};
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {elapsed.count(), static_cast<double>(usage.ru_maxrss) / 1024.0,
            WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

int runCommand(const std::string& command) {
    return std::system(command.c_str()) == 0 ? 0 : 1;
}

int analyse(const std::string& path) {
    auto analyzer = WaveformAnalyzer::create(URL::fileURLWithPath(path));
    if (!analyzer) return 1;
    std::mutex mutex;
    std::condition_variable done;
    std::optional<std::optional<std::vector<float>>> result;
    analyzer->samples(columns, QualityOfService::userInitiated,
                      [&](std::optional<std::vector<float>> samples) {
                          std::lock_guard lock(mutex);
                          result = std::move(samples);
                          done.notify_one();
                      });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return result.has_value(); });
    return *result && (*result)->size() == static_cast<std::size_t>(columns) ? 0 : 1;
}

// The best time and the highest peak memory of five runs.
Measurement bestOfRounds(const std::function<int()>& work) {
    Measurement best{INFINITY, 0, true};
    for (int round = 0; round < rounds; ++round) {
        const Measurement run = measure(work);
        best.seconds = std::min(best.seconds, run.seconds);
        best.peakMegabytes = std::max(best.peakMegabytes, run.peakMegabytes);
        best.ok = best.ok && run.ok;
    }
    return best;
}

void report(const char* name, const Measurement& ours, const Measurement& peer) {
    std::printf("%-44s %7.2f s %7.1f MB   time x%.2f   memory x%.2f%s\n", name, peer.seconds,
                peer.peakMegabytes, ours.seconds / peer.seconds, ours.peakMegabytes / peer.peakMegabytes,
                peer.ok ? "" : "   (peer failed)");
}

} // namespace

int main() {
    const std::string folder = "/tmp/quorvane-bench-waveform-" + std::to_string(getpid());
    const std::string recording = folder + "/one-hour.mp3";
    if (std::system(("mkdir -p " + folder).c_str()) != 0) return 1;
    ApplicationHome::setPath(folder);
    if (!writeRecording(recording)) {
        std::fprintf(stderr, "cannot write the recording\n");
        return 1;
    }
    const Measurement ours = bestOfRounds([&] { return analyse(recording); });
    const Measurement decodeOnly = bestOfRounds([&] {
        return runCommand("ffmpeg -nostdin -loglevel error -threads 1 -i " + recording + " -f null -");
    });
    const Measurement picture = bestOfRounds([&] {
        return runCommand("ffmpeg -nostdin -loglevel error -threads 1 -i " + recording +
                          " -filter_complex showwavespic=s=1000x200 -frames:v 1 -y " + folder + "/waves.png");
    });
    std::system(("rm -rf " + folder).c_str());

    std::printf(
        "One hour recorded with the first-launch settings (16 kHz, 2 channels, joint stereo, 160 kbit/s) "
        "into %d columns, best of %d\n",
        columns, rounds);
    std::printf("%-44s %7.2f s %7.1f MB%s\n", "WaveformAnalyzer", ours.seconds, ours.peakMegabytes,
                ours.ok ? "" : "   (failed)");
    report("ffmpeg decode only (-f null)", ours, decodeOnly);
    report("ffmpeg showwavespic", ours, picture);
    const bool fastEnough = ours.seconds <= 1.2 * decodeOnly.seconds;
    const bool smallEnough = ours.peakMegabytes < 64;
    std::printf("goal: at most 1.2 x decode-only time: %s; peak memory under 64 MB: %s\n",
                fastEnough ? "met" : "missed", smallEnough ? "met" : "missed");
    return ours.ok ? 0 : 1;
}

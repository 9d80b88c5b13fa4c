// Analysing a one-hour 16 kHz recording into 1,000 waveform columns, against decoding it alone with
// FFmpeg and against FFmpeg's own waveform picture. Each run is a child process, so its time and peak
// memory are its own. The recording is made with LAME at the recorder's settings (16 kHz mono, 160 kbit/s).

#include "platform/foundation/URL.h"
#include "waveform/WaveformAnalyzer.h"

#include <lame.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int sampleRate = 16000;
constexpr int seconds = 3600;
constexpr int columns = 1000;

// Speech-like: a tone whose loudness swells and falls, with a pause every few seconds.
bool writeRecording(const std::string& path) {
    lame_t lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 160);
    lame_set_quality(lame, 7);
    bool ok = lame_init_params(lame) >= 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    ok = ok && file;
    std::vector<short> block(sampleRate);
    std::vector<unsigned char> encoded(static_cast<std::size_t>(1.25 * sampleRate + 7200));
    for (int second = 0; ok && second < seconds; ++second) {
        const double loudness = second % 7 == 6 ? 0.0 : 0.2 + 0.7 * std::abs(std::sin(second * 0.37));
        for (int i = 0; i < sampleRate; ++i) {
            const double t = second + static_cast<double>(i) / sampleRate;
            block[static_cast<std::size_t>(i)] =
                static_cast<short>(32767 * loudness * std::sin(2 * std::numbers::pi * 220 * t));
        }
        const int bytes = lame_encode_buffer(lame, block.data(), nullptr, sampleRate, encoded.data(),
                                             static_cast<int>(encoded.size()));
        ok = bytes >= 0 && std::fwrite(encoded.data(), 1, static_cast<std::size_t>(bytes), file) ==
                               static_cast<std::size_t>(bytes);
    }
    if (ok) {
        const int bytes = lame_encode_flush(lame, encoded.data(), static_cast<int>(encoded.size()));
        ok = bytes >= 0 && std::fwrite(encoded.data(), 1, static_cast<std::size_t>(bytes), file) ==
                               static_cast<std::size_t>(bytes);
    }
    if (file) ok = std::fclose(file) == 0 && ok;
    lame_close(lame);
    return ok;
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

void report(const char* name, const Measurement& ours, const Measurement& peer) {
    std::printf("%-44s %7.2f s %7.1f MB   time x%.2f   memory x%.2f%s\n", name, peer.seconds,
                peer.peakMegabytes, ours.seconds / peer.seconds, ours.peakMegabytes / peer.peakMegabytes,
                peer.ok ? "" : "   (peer failed)");
}

} // namespace

int main() {
    const std::string folder = "/tmp/quorvane-bench-waveform-" + std::to_string(getpid());
    const std::string recording = folder + "/one-hour.mp3";
    if (std::system(("mkdir -p " + folder).c_str()) != 0 || !writeRecording(recording)) {
        std::fprintf(stderr, "cannot write the recording\n");
        return 1;
    }
    const Measurement ours = measure([&] { return analyse(recording); });
    const Measurement decodeOnly = measure([&] {
        return runCommand("ffmpeg -nostdin -loglevel error -threads 1 -i " + recording + " -f null -");
    });
    const Measurement picture = measure([&] {
        return runCommand("ffmpeg -nostdin -loglevel error -threads 1 -i " + recording +
                          " -filter_complex showwavespic=s=1000x200 -frames:v 1 -y " + folder + "/waves.png");
    });
    std::system(("rm -rf " + folder).c_str());

    std::printf("One hour at 16 kHz, 160 kbit/s MP3, into %d columns\n", columns);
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

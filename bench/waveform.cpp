// Analysing a one-hour recording into 1,000 waveform columns, against decoding it alone with FFmpeg and
// against FFmpeg's own waveform picture. The recording is made by the recorder's own encoder with the
// first-launch settings (16 kHz, two channels, joint stereo, 160 kbit/s), fed in the recorder's 0.1 s
// chunks. Each run is a child process, so its time and peak memory are its own; every side runs five
// times and the best time counts (peak memory: the highest of the five).

#include "platform/foundation/URL.h"
#include "support/ChildProcessRun.h"
#include "support/OneHourRecording.h"
#include "waveform/WaveformAnalyzer.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int columns = 1000;
constexpr int rounds = 5;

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

} // namespace

int main() {
    const std::string folder = "/tmp/quorvane-bench-waveform-" + std::to_string(getpid());
    const std::string recording = makeOneHourRecordingIn(folder);
    if (recording.empty()) return 1;
    const CommandRun ours = bestOfRounds(rounds, [&] { return runInChildProcess([&] { return analyse(recording); }); });
    const CommandRun decodeOnly = bestOfRounds(rounds, [&] {
        return runCommand({"ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-i", recording, "-f", "null", "-"},
                          "/dev/null");
    });
    const CommandRun picture = bestOfRounds(rounds, [&] {
        return runCommand({"ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-i", recording,
                           "-filter_complex", "showwavespic=s=1000x200", "-frames:v", "1", "-y", folder + "/waves.png"},
                          "/dev/null");
    });
    std::system(("rm -rf " + folder).c_str());

    std::printf(
        "One hour recorded with the first-launch settings (16 kHz, 2 channels, joint stereo, 160 kbit/s) "
        "into %d columns, best of %d\n",
        columns, rounds);
    std::printf("%-44s %7.2f s %7.1f MB%s\n", "WaveformAnalyzer", ours.seconds, ours.peakMegabytes,
                ours.succeeded ? "" : "   (failed)");
    reportAgainst("ffmpeg decode only (-f null)", ours, decodeOnly);
    reportAgainst("ffmpeg showwavespic", ours, picture);
    const bool fastEnough = ours.seconds <= 1.2 * decodeOnly.seconds;
    const bool smallEnough = ours.peakMegabytes < 64;
    std::printf("goal: at most 1.2 x decode-only time: %s; peak memory under 64 MB: %s\n",
                fastEnough ? "met" : "missed", smallEnough ? "met" : "missed");
    return ours.succeeded ? 0 : 1;
}

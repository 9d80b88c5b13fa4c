// Analysing a one-hour recording into 1,000 waveform columns, against decoding it alone with FFmpeg on one
// thread, both pinned to the same cores (8, then 2). The recording is made by the recorder's own encoder
// with the first-launch settings (16 kHz, two channels, joint stereo, 160 kbit/s), fed in the recorder's
// 0.1 s chunks. Each run is a child process, so its time and peak memory are its own.

#include "platform/foundation/URL.h"
#include "support/DecodeComparison.h"
#include "support/OneHourRecording.h"
#include "support/TemporaryFolder.h"
#include "waveform/WaveformAnalyzer.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int columns = 1000;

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
    const TemporaryFolder folder;
    const std::string recording = makeOneHourRecordingIn(folder.path());
    if (recording.empty()) return 1;
    std::printf(
        "waveform: one hour recorded with the first-launch settings (16 kHz, 2 channels, joint stereo, "
        "160 kbit/s) into %d columns\n",
        columns);
    compareWithSingleThreadDecode(
        "WaveformAnalyzer", recording, [&] { return analyse(recording); }, 64);
    return 0;
}

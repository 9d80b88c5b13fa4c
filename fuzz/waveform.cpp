// Feeds arbitrary bytes to the asset reader and the waveform analyzer as an audio file, with a count and
// a noise floor taken from the first bytes: whatever the file, the analysis completes, with values in
// 0...1 or with an error, and nothing writes outside its buffers.

#include "platform/foundation/Console.h"
#include "platform/foundation/URL.h"
#include "waveform/WaveformAnalyzer.h"
#include "waveform/WaveformReducer.h"

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// The analyzer reads a file by its name. The one scratch file is made in the temporary folder and removed at
// once, then reached through its descriptor, so nothing is left behind however the run ends.
int scratchFile() {
    static const int descriptor = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorvane-fuzz-waveform-XXXXXX").string();
        const int made = ::mkstemp(pattern.data());
        if (made < 0) std::abort();
        ::unlink(pattern.c_str());
        return made;
    }();
    return descriptor;
}

void analyse(const std::uint8_t* data, std::size_t size, int count, float noiseFloor) {
    const int file = scratchFile();
    if (::ftruncate(file, 0) != 0) std::abort();
    for (std::size_t written = 0; written < size;) {
        const ssize_t wrote = ::pwrite(file, data + written, size - written, static_cast<off_t>(written));
        if (wrote <= 0) std::abort();
        written += static_cast<std::size_t>(wrote);
    }

    auto analyzer = WaveformAnalyzer::create(URL::fileURLWithPath("/proc/self/fd/" + std::to_string(file)));
    if (!analyzer) return;
    analyzer->setNoiseFloorDecibelCutoff(noiseFloor);
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    analyzer->samples(count, QualityOfService::utility, [&](std::optional<std::vector<float>> samples) {
        if (samples) {
            if (count > 0 && samples->size() != static_cast<std::size_t>(count)) std::abort();
            for (float value : *samples)
                if (!(value >= 0 && value <= 1)) std::abort();
        }
        std::lock_guard lock(mutex);
        done = true;
        finished.notify_one();
    });
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setConsoleSink([](std::string_view) {}); // the analyzer's console lines are expected here
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // Counts from -8 to 2039; floors mostly sound, sometimes broken (0, positive, not finite).
    const int count = static_cast<int>((data[0] | (data[1] << 8)) % 2048) - 8;
    const float floors[] = {-50, -30, -96, -1, 0, 12, NAN, -INFINITY};
    const float noiseFloor = floors[data[2] % 8];
    analyse(data + 3, size - 3, count, noiseFloor);

    // The reduction alone, over the bytes as samples.
    if (count > 0 && std::isfinite(noiseFloor) && noiseFloor < 0) {
        const std::size_t samples = (size - 3) / 2;
        WaveformReducer reducer(noiseFloor, 1 + data[0] % 64, static_cast<std::size_t>(count));
        std::vector<std::int16_t> block(samples);
        if (samples > 0) std::memcpy(block.data(), data + 3, samples * 2);
        reducer.process(block.data(), block.size());
        if (reducer.finish().size() != static_cast<std::size_t>(count)) std::abort();
    }
    return 0;
}

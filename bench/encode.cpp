// CPU time of the recording client's encoder turning 10 minutes of captured PCM into an MP3 file, against
// the lame command line encoding the same PCM with the same settings (the first-launch 160 kbit/s, joint
// stereo, quality 5; output at the 16 kHz input rate; no info frame; no ReplayGain analysis, which the
// client never does), the two interleaved, best of three. Prints the ratio (the goal is at most 1.1) and
// whether the two files hold the same bytes, so the two did the same work.

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "recording/ChunkArray.h"
#include "recording/VQMp3EncodeOperation.h"
#include "support/Goal.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr int sampleRate = 16000;
constexpr int seconds = 600;
constexpr int rounds = 3;

double cpuSeconds(const rusage& usage) {
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// Speech-like material: two drifting tones and noise, so the encoder has work in every band.
std::vector<std::int16_t> capturedPcm() {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(sampleRate) * seconds);
    std::uint32_t noise = 12345;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const double time = static_cast<double>(index) / sampleRate;
        noise = noise * 1664525u + 1013904223u;
        const double value = 6000 * std::sin(2 * std::numbers::pi * (220 + 40 * std::sin(time)) * time) +
                             3000 * std::sin(2 * std::numbers::pi * 1700 * time) +
                             1500 * (static_cast<double>(noise >> 16) / 32768.0 - 1.0);
        samples[index] = static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
    }
    return samples;
}

double clientCpuSeconds(const std::vector<std::int16_t>& samples, const std::string& output) {
    std::filesystem::remove(output);
    auto chunks = std::make_shared<ChunkArray>();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    for (std::size_t offset = 0; offset < samples.size() * 2; offset += 3200)
        chunks->addObject(Data(bytes + offset, bytes + offset + 3200));
    // The file and the encoder as the recording client makes them for a new recording.
    auto file = Mp3RecordingFile::create(output);
    auto encoder =
        Mp3Encoder::make(Mp3EncoderSettings::fromUserDefaults(NSUserDefaults::standardUserDefaults()));
    if (!file || !encoder) {
        std::fprintf(stderr, "%s\n", (!file ? file.error() : encoder.error()).localizedDescription.c_str());
        return NAN;
    }
    auto operation = std::make_shared<VQMp3EncodeOperation>();
    operation->setCurrentMp3File(output);
    operation->setRecordingFile(std::move(*file));
    operation->setEncoder(std::move(*encoder));
    operation->setRecordQueue(chunks);
    operation->stopRecording();
    NSOperationQueue queue;
    const double before = processCpuSeconds();
    queue.addOperation(operation);
    operation->waitUntilFinished();
    const double spent = processCpuSeconds() - before;
    if (operation->lastError())
        std::fprintf(stderr, "%s\n", operation->lastError()->localizedDescription.c_str());
    return spent;
}

double lameCpuSeconds(const std::string& stereoPcm, const std::string& output) {
    const char* arguments[] = {"lame",
                               "--quiet",
                               "-r",
                               "-s",
                               "16",
                               "--resample",
                               "16",
                               "--bitwidth",
                               "16",
                               "--signed",
                               "--little-endian",
                               "-m",
                               "j",
                               "-b",
                               "160",
                               "-q",
                               "5",
                               "-t",
                               "--noreplaygain",
                               stereoPcm.c_str(),
                               output.c_str(),
                               nullptr};
    // lame warns about raw input on stderr even when quiet.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, "lame", &actions, nullptr, const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start lame\n");
        return NAN;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return cpuSeconds(usage);
}

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

int main() {
    const TemporaryFolder temporary;
    const std::string& folder = temporary.path();
    ApplicationHome::setPath(folder);
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setInteger(160, "AudioBitRate");
    defaults.setInteger(2, "AudioInputChannel");
    defaults.setInteger(1, "InputChannelMode");
    defaults.setInteger(5, "AudioQuality");

    const auto samples = capturedPcm();
    // The client hands the one captured channel to LAME as both sides; the command line reads the same.
    std::vector<std::int16_t> stereo;
    stereo.reserve(samples.size() * 2);
    for (std::int16_t sample : samples)
        stereo.insert(stereo.end(), 2, sample);
    const std::string stereoPcm = folder + "/captured.pcm";
    std::ofstream(stereoPcm, std::ios::binary)
        .write(reinterpret_cast<const char*>(stereo.data()), static_cast<std::streamsize>(stereo.size() * 2));

    double client = INFINITY, lame = INFINITY;
    for (int round = 0; round < rounds; ++round) {
        client = std::min(client, clientCpuSeconds(samples, folder + "/client.mp3"));
        lame = std::min(lame, lameCpuSeconds(stereoPcm, folder + "/lame.mp3"));
    }
    const bool sameBytes = fileBytes(folder + "/client.mp3") == fileBytes(folder + "/lame.mp3");
    std::printf(
        "encode 10 min of 16 kHz PCM: client %.3f s CPU, lame --noreplaygain %.3f s CPU, ratio %.3f; %s\n",
        client, lame, client / lame,
        sameBytes ? "the two files hold the same bytes" : "THE TWO FILES DIFFER");
    reportGoal("CPU time at most 1.1 x lame's", client <= 1.1 * lame);
    reportGoal("the same bytes as lame's", sameBytes);
    return 0;
}

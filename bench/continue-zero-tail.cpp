// Continue Rec on a file whose audio is followed by zeros, as a crash or a preallocated copy leaves them: 256
// MiB written out, and a 16 GiB hole (a sparse file), each against the same file without them; from the
// choice to recording under way, medians of five, one run of each in turn. The files: the one-hour recording
// (the recorder's own encoder, no Info header) and ten minutes from the lame command line (with its Info
// header). Each round's continuation is cancelled, which puts the file back with its zeros; written zeros,
// which come back as a hole, are written out again before the next round. The zeros are no audio: they are
// passed over (a hole) or read once from the end (written ones), as the media reader finds a file's end.

#include "platform/audio/MediaContentEnd.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "support/ContinueRec.h"
#include "support/Goal.h"
#include "support/OneHourRecording.h"
#include "support/ProcessMeasurements.h"
#include "support/TemporaryFolder.h"
#include "support/Timing.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int rounds = 5;
constexpr std::uint64_t writtenZeros = std::uint64_t{256} << 20;
constexpr std::uint64_t hole = std::uint64_t{16} << 30;

// Puts the zeros after the audio (audioBytes long): written out, or as a hole.
bool putZeros(const std::string& path, std::uint64_t audioBytes, bool written) {
    std::error_code error;
    std::filesystem::resize_file(path, audioBytes, error);
    if (error) return false;
    if (!written) {
        std::filesystem::resize_file(path, audioBytes + hole, error);
        return !error;
    }
    std::ofstream file(path, std::ios::binary | std::ios::app);
    const std::vector<char> block(1 << 20);
    for (std::uint64_t done = 0; done < writtenZeros && file; done += block.size())
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
    file.close();
    return static_cast<bool>(file);
}

// Every timed run starts with both files alike, as a user meets a file continued for the first time since it
// changed: on the disk (fsync: no writeback of zeros just written runs under the timing), read once (the
// list's media reader has read what it shows; a hole has no pages to read), and changed since the process
// last looked (a new modification time: the packet maps it keeps are of files as they were, and the file
// with zeros is written anew every round). So the comparison is of what the recorder reads, not of which file
// the disk or the process still remembered.
bool settle(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
    bool settled = ::fsync(file) == 0 && ::futimens(file, nullptr) == 0 &&
                   ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED) == 0;
    std::vector<char> block(1 << 20);
    for (const auto& [start, end] : mediaContentEnd::dataExtents(file, size)) {
        for (std::int64_t at = start; settled && at < end;) {
            const ssize_t got = ::pread(file, block.data(),
                                        static_cast<std::size_t>(std::min<std::int64_t>(
                                            static_cast<std::int64_t>(block.size()), end - at)),
                                        at);
            if (got <= 0) settled = got == 0;
            if (got <= 0) break;
            at += got;
        }
    }
    ::close(file);
    return settled;
}

// The media reader finding where the file's content ends, as the player and the list do before reading it.
double mediaReaderEndSeconds(const std::string& path) {
    return secondsTakenBy([&] {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) return false;
        const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
        const bool found = endOfContent(file, size) <= size;
        ::close(file);
        return found;
    });
}

// Medians of Continue Rec on the file with its zeros, on the same file without them, and of the media reader
// finding the end of the file with its zeros; false when a round fails.
bool measure(UINavigationController& navigation, const std::string& file, std::uint64_t audioBytes,
             const char* what, bool written) {
    // Without the zeros an earlier measure left (a cancelled continuation puts them back).
    std::filesystem::resize_file(file, audioBytes);
    const std::string plain = file + ".plain.mp3";
    std::filesystem::copy_file(file, plain, std::filesystem::copy_options::overwrite_existing);
    std::vector<double> withZeros, without, reader;
    for (int round = 0; round < rounds; ++round) {
        ContinueTimes times;
        if (!putZeros(file, audioBytes, written)) {
            std::fprintf(stderr, "cannot put the zeros after %s\n", file.c_str());
            return false;
        }
        if (!settle(file) || !settle(plain)) {
            std::fprintf(stderr, "cannot read %s and %s before the timing\n", file.c_str(), plain.c_str());
            return false;
        }
        reader.push_back(mediaReaderEndSeconds(file));
        if (!continueOnce(navigation, file, times)) {
            std::fprintf(stderr, "the continuation did not begin\n");
            return false;
        }
        withZeros.push_back(times.toRecording);
        // The cancelled continuation wrote the file back: both as they were before the first timing.
        if (!settle(file) || !settle(plain)) {
            std::fprintf(stderr, "cannot read %s and %s before the timing\n", file.c_str(), plain.c_str());
            return false;
        }
        if (!continueOnce(navigation, plain, times)) {
            std::fprintf(stderr, "the continuation did not begin\n");
            return false;
        }
        without.push_back(times.toRecording);
    }
    const double zeros = median(withZeros), peer = median(without), end = median(reader);
    const char* tail = written ? "256 MiB of zeros written out" : "a 16 GiB hole";
    std::printf("continue-zero-tail: %s (%.1f MB) followed by %s, medians of %d\n", what,
                static_cast<double>(audioBytes) / 1e6, tail, rounds);
    std::printf("  %-40s %9.2f ms   without the zeros %8.2f ms   ratio %7.3f\n", "Continue Rec to recording",
                1000 * zeros, 1000 * peer, zeros / peer);
    std::printf("  %-40s %9.2f ms   media reader's end %7.2f ms   ratio %7.3f\n",
                "  its cost beyond the file's", 1000 * (zeros - peer), 1000 * end, (zeros - peer) / end);
    char goal[200];
    if (written) {
        // The zeros read once, as the media reader reads them, and no more.
        std::snprintf(goal, sizeof goal,
                      "Continue Rec on %s followed by %s costs within 2 x the media reader's look at the "
                      "zeros beyond the same file without them",
                      what, tail);
        reportGoal(goal, zeros - peer <= 2 * end + 0.05 * peer);
    } else {
        std::snprintf(goal, sizeof goal,
                      "Continue Rec on %s followed by %s is recording within 1.2 x the same file without it",
                      what, tail);
        reportGoal(goal, zeros <= 1.2 * peer + 0.01);
    }
    std::filesystem::remove(plain);
    return true;
}

// Ten minutes of a tone from the lame command line, with its Info header; "" when it cannot be made.
std::string makeLameInfoFile(const std::string& folder) {
    const std::string wav = folder + "/lame.wav", mp3 = folder + "/lame-info.mp3";
    const CommandRun made = runCommand({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        "sine=frequency=330:sample_rate=44100:duration=600", wav},
                                       "/dev/null");
    const CommandRun encoded =
        made.succeeded ? runCommand({"lame", "--quiet", "-b", "128", wav, mp3}, "/dev/null") : made;
    std::filesystem::remove(wav);
    if (!encoded.succeeded) {
        std::fprintf(stderr, "cannot make %s\n", mp3.c_str());
        return "";
    }
    return mp3;
}

} // namespace

int main() {
    RunLoop::main();
    const TemporaryFolder folder;
    const std::string recording = makeOneHourRecordingIn(folder.path());
    if (recording.empty()) return 1;
    const std::string lameFile = makeLameInfoFile(folder.path());
    if (lameFile.empty()) return 1;
    const std::uint64_t recordingBytes = std::filesystem::file_size(recording);
    const std::uint64_t lameBytes = std::filesystem::file_size(lameFile);
    const auto navigation = showRecordingNavigation();
    for (const bool written : {true, false}) {
        if (!measure(*navigation, recording, recordingBytes, "the one-hour recording", written)) return 1;
        if (!measure(*navigation, lameFile, lameBytes, "ten minutes from lame (Info header)", written))
            return 1;
    }
    return 0;
}

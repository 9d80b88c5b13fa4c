#pragma once

#include "platform/foundation/FileTime.h"
#include "platform/foundation/Result.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// How long each recording of a list lasts. Measuring opens and reads a file, which takes long for a big
// one and never ends for a FIFO or a device, so it runs on a global queue and never on the main thread;
// only regular files (or links to one) are measured, anything else has no duration, as a file that
// cannot be read. Durations are remembered by path, size and modification time, so a file is measured
// again only once it has changed.
//
// Main thread only, except that measure runs on a global queue. Hold it in a shared_ptr: a measurement
// reports back through a weak reference and is dropped when the cache is gone.
class RecordingDurations : public std::enable_shared_from_this<RecordingDurations> {
  public:
    using Measure = std::function<Result<double>(const std::string& path)>;

    // measure reads a file's length in seconds (MediaDecoder::measureDuration by default).
    explicit RecordingDurations(Measure measure = {});

    // Called on the main thread when a measurement started by durationOf has finished, with the path.
    std::function<void(const std::string& path)> onDurationMeasured;

    // The seconds remembered for the file as it is now; none while it is being measured (a measurement
    // is started when none is known or running) and none for a file that has no duration.
    std::optional<double> durationOf(const std::string& path);

  private:
    struct Version {
        std::int64_t size;
        FileTime modified;
        bool operator==(const Version&) const = default;
    };
    // What is known of a path: the version last looked up, and its seconds once measured.
    struct Entry {
        Version version;
        std::optional<double> seconds;
    };
    void store(const std::string& path, Version version, std::optional<double> seconds);

    Measure measure_;
    std::map<std::string, Entry> entries_;
};

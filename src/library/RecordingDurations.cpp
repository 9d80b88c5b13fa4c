#include "library/RecordingDurations.h"

#include "platform/audio/MediaDecoder.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include <sys/stat.h>

RecordingDurations::RecordingDurations(Measure measure)
    : measure_(measure ? std::move(measure) : Measure(&MediaDecoder::measureDuration)) {}

std::optional<double> RecordingDurations::durationOf(const std::string& path) {
    ASSERT_MAIN_THREAD();
    // stat follows a link and never opens the file, so it cannot block on a FIFO or a device.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const Version version{static_cast<std::int64_t>(status.st_size), FileTime::modificationOf(status)};
    if (auto known = entries_.find(path); known != entries_.end() && known->second.version == version)
        return known->second.seconds;

    entries_[path] = Entry{version, std::nullopt};
    std::weak_ptr<RecordingDurations> weakSelf = weak_from_this();
    assert(!weakSelf.expired() && "RecordingDurations must be held in a shared_ptr");
    DispatchQueue::global(QualityOfService::utility).async([weakSelf, measure = measure_, path, version] {
        auto measured = measure(path);
        std::optional<double> seconds;
        if (measured) seconds = *measured;
        DispatchQueue::main().async([weakSelf, path, version, seconds] {
            if (auto self = weakSelf.lock()) self->store(path, version, seconds);
        });
    });
    return std::nullopt;
}

void RecordingDurations::store(const std::string& path, Version version, std::optional<double> seconds) {
    auto entry = entries_.find(path);
    // A file that changed while it was measured is measured again at its next look-up.
    if (entry == entries_.end() || entry->second.version != version) return;
    entry->second.seconds = seconds;
    if (onDurationMeasured) onDurationMeasured(path);
}

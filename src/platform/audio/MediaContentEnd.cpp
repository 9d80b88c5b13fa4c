#include "platform/audio/MediaContentEnd.h"

#include "platform/foundation/Shared.h"

#include <algorithm>
#include <future>
#include <list>
#include <mutex>

namespace {
constexpr std::size_t keptEnds = 8;

struct Look {
    FoundContentEnd file;
    std::shared_future<std::int64_t> end;
};

struct Looks {
    std::mutex mutex;
    // The most recently asked for first.
    std::list<Look> looks;
};
} // namespace

FoundContentEnd sharedContentEnd(int descriptor, const struct stat& status) {
    static Shared<Looks> shared;
    FoundContentEnd file{status.st_dev, status.st_ino, static_cast<std::int64_t>(status.st_size),
                         status.st_mtim, 0};
    std::promise<std::int64_t> mine;
    std::shared_future<std::int64_t> another;
    {
        std::lock_guard lock(shared->mutex);
        auto& looks = shared->looks;
        const auto at = std::find_if(looks.begin(), looks.end(),
                                     [&](const Look& look) { return look.file.sameFileAs(file); });
        if (at != looks.end()) {
            another = at->end;
            looks.splice(looks.begin(), looks, at);
        } else {
            looks.push_front({file, mine.get_future().share()});
            if (looks.size() > keptEnds) looks.pop_back();
        }
    }
    if (another.valid()) {
        file.end = another.get();
        return file;
    }
    file.end = endOfContent(descriptor, file.size);
    mine.set_value(file.end);
    return file;
}

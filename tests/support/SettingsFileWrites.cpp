#include "support/SettingsFileWrites.h"

#include "platform/foundation/ApplicationHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

SettingsFileWrites::SettingsFileWrites() : events_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    const auto path = std::filesystem::path(ApplicationHome::preferencesPath());
    name_ = path.filename().string();
    EXPECT_GE(::inotify_add_watch(events_.get(), path.parent_path().c_str(), IN_MOVED_TO), 0);
}

int SettingsFileWrites::take() {
    int writes = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const auto length = ::read(events_.get(), buffer, sizeof buffer);
        if (length <= 0) return writes;
        for (long offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len > 0 && name_ == event->name) ++writes;
            offset += static_cast<long>(sizeof(inotify_event) + event->len);
        }
    }
}

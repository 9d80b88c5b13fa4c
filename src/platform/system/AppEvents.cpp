#include "platform/system/AppEvents.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/Shared.h"

#include <algorithm>
#include <unistd.h>

namespace {
std::string oneLine(std::string name) {
    std::replace_if(
        name.begin(), name.end(), [](unsigned char symbol) { return symbol < 0x20 || symbol == 0x7f; }, '?');
    return name;
}

std::string utcTimestamp() {
    NSDateFormatter formatter;
    formatter.dateFormat = "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'";
    formatter.secondsFromGMT = 0;
    return formatter.stringFromDate(std::chrono::system_clock::now());
}
} // namespace

AppEvents& AppEvents::shared() {
    static Shared<AppEvents> events(new AppEvents());
    return *events;
}

std::string AppEvents::eventLogPath() {
    return ApplicationHome::path() + "/Events.log";
}

void AppEvents::logEvent(const std::string& name) {
    const std::string event = oneLine(name);
    const std::string path = eventLogPath();
    const std::string line = utcTimestamp() + ' ' + event + '\n';
    std::lock_guard lock(mutex_);
    // As the data folder's other files: no link followed, readable by the owner alone.
    FileDescriptor log(openPrivateFileForAppending(path));
    const bool written =
        log.isOpen() && ::write(log.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (!written) consoleLog("App event " + event + " could not be written to " + path);
    consoleLog("App event: " + event);
}

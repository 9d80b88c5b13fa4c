#pragma once

#include <mutex>
#include <string>

// The app-events kit's shared logger. The kit sends nothing over the network: each event is one line,
// "<UTC time> <name>" (for example "2025-05-01T09:30:00.250Z app_activated"), appended to Events.log in
// the data folder (ApplicationHome), and one console line "App event: <name>". Control characters of a
// name are written as "?", so one event stays one line.
//
// Safe from any thread; lines of concurrent calls do not mix. A line that cannot be written is one
// console line, and the event is dropped.
class AppEvents {
  public:
    static AppEvents& shared();

    void logEvent(const std::string& name);

    // Where the events go: <data folder>/Events.log.
    static std::string eventLogPath();

  private:
    AppEvents() = default;
    std::mutex mutex_;
};

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// How far one piece of work has come, shared between the worker that moves it and whoever shows it.
// The worker sets totalUnitCount and completedUnitCount; an observer of fractionCompleted hears every
// change, on the thread that made it, after the new value is in place.
//
// Threads: every member may be called from any thread. Observers are called without the progress's lock
// held, so an observer may read the progress or remove itself.
class NSProgress {
  public:
    using FractionObserver = std::function<void(double fractionCompleted)>;
    // Identifies one observation; pass it to removeObserver.
    using ObservationToken = std::shared_ptr<const void>;

    static std::shared_ptr<NSProgress> progressWithTotalUnitCount(std::int64_t totalUnitCount);

    std::int64_t totalUnitCount() const;
    void setTotalUnitCount(std::int64_t count);
    std::int64_t completedUnitCount() const;
    void setCompletedUnitCount(std::int64_t count);
    // completed / total, within 0 to 1; 0 while the total is unknown (0 or less).
    double fractionCompleted() const;

    ObservationToken addFractionCompletedObserver(FractionObserver observer);
    void removeObserver(const ObservationToken& token);

  private:
    struct Observation {
        ObservationToken token;
        std::shared_ptr<FractionObserver> observer;
    };
    double fractionLocked() const;
    void tellObservers(double previous);

    mutable std::mutex mutex_;
    std::int64_t totalUnitCount_ = 0;
    std::int64_t completedUnitCount_ = 0;
    std::vector<Observation> observations_;
};

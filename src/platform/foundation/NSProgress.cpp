#include "platform/foundation/NSProgress.h"

#include <algorithm>

std::shared_ptr<NSProgress> NSProgress::progressWithTotalUnitCount(std::int64_t totalUnitCount) {
    auto progress = std::make_shared<NSProgress>();
    progress->totalUnitCount_ = totalUnitCount;
    return progress;
}

std::int64_t NSProgress::totalUnitCount() const {
    std::lock_guard lock(mutex_);
    return totalUnitCount_;
}

std::int64_t NSProgress::completedUnitCount() const {
    std::lock_guard lock(mutex_);
    return completedUnitCount_;
}

double NSProgress::fractionCompleted() const {
    std::lock_guard lock(mutex_);
    return fractionLocked();
}

double NSProgress::fractionLocked() const {
    if (totalUnitCount_ <= 0) return 0;
    return std::clamp(static_cast<double>(completedUnitCount_) / static_cast<double>(totalUnitCount_), 0.0,
                      1.0);
}

void NSProgress::setTotalUnitCount(std::int64_t count) {
    double previous;
    {
        std::lock_guard lock(mutex_);
        previous = fractionLocked();
        totalUnitCount_ = count;
    }
    tellObservers(previous);
}

void NSProgress::setCompletedUnitCount(std::int64_t count) {
    double previous;
    {
        std::lock_guard lock(mutex_);
        previous = fractionLocked();
        completedUnitCount_ = count;
    }
    tellObservers(previous);
}

void NSProgress::tellObservers(double previous) {
    double now;
    std::vector<std::shared_ptr<FractionObserver>> observers;
    {
        std::lock_guard lock(mutex_);
        now = fractionLocked();
        if (now == previous) return;
        for (const auto& observation : observations_)
            observers.push_back(observation.observer);
    }
    for (const auto& observer : observers)
        (*observer)(now);
}

NSProgress::ObservationToken NSProgress::addFractionCompletedObserver(FractionObserver observer) {
    auto token = std::make_shared<int>(0);
    std::lock_guard lock(mutex_);
    observations_.push_back({token, std::make_shared<FractionObserver>(std::move(observer))});
    return token;
}

void NSProgress::removeObserver(const ObservationToken& token) {
    std::lock_guard lock(mutex_);
    std::erase_if(observations_,
                  [&token](const Observation& observation) { return observation.token == token; });
}

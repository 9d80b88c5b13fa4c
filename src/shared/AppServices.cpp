/*
 * Holds the one AppServices pointer behind a mutex: appServices fills it lazily from the
 * application delegate, and the two test hooks clear or replace it under the same lock.
 */
#include "shared/AppServices.h"

#include "platform/foundation/Shared.h"
#include "platform/uikit/UIApplication.h"

#include <mutex>

namespace {
std::mutex keptMutex;
std::shared_ptr<AppServices>& kept() {
    static Shared<std::shared_ptr<AppServices>> services;
    return *services;
}
} // namespace

std::shared_ptr<AppServices> appServices() {
    std::lock_guard lock(keptMutex);
    // A failed cast leaves it empty, so the next call asks the delegate again.
    if (!kept())
        kept() = std::dynamic_pointer_cast<AppServices>(UIApplication::sharedApplication().delegate());
    return kept();
}

void resetAppServices() {
    std::lock_guard lock(keptMutex);
    kept().reset();
}

void setAppServices(std::shared_ptr<AppServices> services) {
    std::lock_guard lock(keptMutex);
    kept() = std::move(services);
}

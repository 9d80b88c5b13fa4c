#include "app/SharedAppDelegate.h"

#include "platform/foundation/Shared.h"
#include "platform/uikit/UIApplication.h"

#include <mutex>

namespace {
std::mutex keptMutex;
std::shared_ptr<AppDelegate>& kept() {
    static Shared<std::shared_ptr<AppDelegate>> delegate;
    return *delegate;
}
} // namespace

std::shared_ptr<AppDelegate> sharedAppDelegate() {
    std::lock_guard lock(keptMutex);
    if (!kept())
        kept() = std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication().delegate());
    return kept();
}

void resetSharedAppDelegate() {
    std::lock_guard lock(keptMutex);
    kept().reset();
}

void setSharedAppDelegate(std::shared_ptr<AppDelegate> delegate) {
    std::lock_guard lock(keptMutex);
    kept() = std::move(delegate);
}

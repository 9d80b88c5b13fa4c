/*
 * Keeps a mutex-guarded list of registrations, each with a token, a name, an optional sender and
 * an optional queue. A post copies the matching registrations under the lock and then calls their
 * blocks outside it. Each block runs either directly on the posting thread or as a block handed to
 * the registration's queue.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/Shared.h"

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
    static Shared<NSNotificationCenter> center;
    return *center;
}

NSNotificationCenter::ObserverToken NSNotificationCenter::addObserverForName(const std::string& name,
                                                                             const void* object,
                                                                             NSOperationQueue* queue,
                                                                             Block block) {
    // A fresh allocation gives each registration a distinct identity. Tokens compare by pointer,
    // not by the int they hold.
    auto token = std::make_shared<int>(0);
    std::lock_guard lock(mutex_);
    registrations_.push_back({token, name, object, queue, std::make_shared<Block>(std::move(block))});
    return token;
}

void NSNotificationCenter::removeObserver(const ObserverToken& token) {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_,
                  [&](const Registration& registration) { return registration.token == token; });
}

void NSNotificationCenter::postNotificationName(const std::string& name, const void* object,
                                                nlohmann::json userInfo) {
    NSNotification notification{name, object, std::move(userInfo)};
    std::vector<Registration> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& registration : registrations_) {
            if (registration.name != name) continue;
            // A registration with a null object matches any sender; otherwise the sender pointers
            // must be equal.
            if (registration.object && registration.object != object) continue;
            matching.push_back(registration);
        }
    }
    // Delivered outside the lock, so an observer may add or remove observers.
    for (const auto& registration : matching) {
        if (registration.queue) {
            // The block is shared, so the queued copy stays valid even if the observer is removed
            // before it runs.
            registration.queue->addOperationWithBlock(
                [block = registration.block, notification] { (*block)(notification); });
        } else {
            (*registration.block)(notification);
        }
    }
}

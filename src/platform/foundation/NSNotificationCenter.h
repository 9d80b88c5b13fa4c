#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class NSOperationQueue;

struct NSNotification {
    std::string name;
    const void* object = nullptr; // the sender, compared by identity
    nlohmann::json userInfo;
};

// Delivers notifications to observers: synchronously on the posting thread, or on the queue an observer
// names. An observer registered with a weak target does nothing once the target is gone.
class NSNotificationCenter {
  public:
    using Block = std::function<void(const NSNotification&)>;
    // Identifies one registration; pass it to removeObserver.
    using ObserverToken = std::shared_ptr<const void>;

    static NSNotificationCenter& defaultCenter();

    // object: only notifications from this sender (nullptr: any). queue: where to deliver (nullptr: the
    // posting thread).
    ObserverToken addObserverForName(const std::string& name, const void* object, NSOperationQueue* queue,
                                     Block block);

    template <class Target>
    ObserverToken addObserver(std::weak_ptr<Target> target, void (Target::*selector)(const NSNotification&),
                              const std::string& name, const void* object = nullptr) {
        return addObserverForName(name, object, nullptr,
                                  [target, selector](const NSNotification& notification) {
                                      if (auto strong = target.lock()) ((*strong).*selector)(notification);
                                  });
    }

    void removeObserver(const ObserverToken& token);
    void postNotificationName(const std::string& name, const void* object = nullptr,
                              nlohmann::json userInfo = nullptr);

  private:
    struct Registration {
        ObserverToken token;
        std::string name;
        const void* object;
        NSOperationQueue* queue;
        std::shared_ptr<Block> block;
    };
    std::mutex mutex_;
    std::vector<Registration> registrations_;
};

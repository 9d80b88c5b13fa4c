#pragma once

#include <utility>

// A process-wide instance: made on first use and never destroyed. An accessor holds it in a function-local
// static, so the first caller makes it while any other caller waits, and it is still whole while the
// process ends, when work on other threads and the destructors of other statics may still reach it. What
// it holds is left to the end of the process: nothing it owns is released at exit.
//
//     NSFileManager& NSFileManager::defaultManager() {
//         static Shared<NSFileManager> manager;
//         return *manager;
//     }
//
// A class whose constructor only its accessor may call hands over what the accessor made:
// `static Shared<RunLoop> loop(new RunLoop());`.
template <class T> class Shared {
  public:
    // Makes the instance from these arguments.
    template <class... Arguments>
    explicit Shared(Arguments&&... arguments) : instance_(new T(std::forward<Arguments>(arguments)...)) {}
    // Takes the instance the accessor made with new.
    explicit Shared(T* instance) : instance_(instance) {}
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    T& operator*() const { return *instance_; }
    T* operator->() const { return instance_; }

  private:
    // A plain pointer keeps the destructor trivial, so no exit-time destruction is registered.
    T* const instance_;
};

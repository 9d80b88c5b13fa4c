#include "support/ProgressWait.h"

#include "platform/foundation/RunLoop.h"

testing::AssertionResult runUntilWhileProgressing(const std::function<bool()>& predicate,
                                                  const std::function<std::size_t()>& progress,
                                                  double secondsPerStep) {
    for (;;) {
        const std::size_t before = progress();
        if (RunLoop::main().runUntil([&] { return predicate() || progress() != before; }, secondsPerStep)) {
            if (predicate()) return testing::AssertionSuccess();
            continue;
        }
        return testing::AssertionFailure() << "no progress within " << secondsPerStep << " s";
    }
}

#include "support/ManualTime.h"

#include "platform/foundation/RunLoop.h"

ManualTime::ManualTime() : clock_(std::make_shared<ManualClock>()) {
    RunLoop::main().setClock(clock_);
}

ManualTime::~ManualTime() {
    RunLoop::main().setClock(std::make_shared<SystemClock>());
}

void ManualTime::advance(TimeInterval seconds) {
    RunLoop& loop = RunLoop::main();
    const TimeInterval target = clock_->now() + seconds;
    loop.runPending();
    while (auto next = loop.nextTimerFireDate()) {
        if (*next > target) break;
        if (*next > clock_->now()) clock_->setNow(*next);
        loop.runPending();
    }
    clock_->setNow(target);
    loop.runPending();
}

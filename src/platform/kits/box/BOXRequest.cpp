#include "platform/kits/box/BOXRequest.h"

#include "platform/net/URLSessionTask.h"

void BOXRequest::cancel() {
    std::shared_ptr<URLSessionTask> task;
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        task = task_;
    }
    if (task) task->cancel();
}

void BOXRequest::setTask(std::shared_ptr<URLSessionTask> task) {
    bool cancelNow = false;
    {
        std::lock_guard lock(mutex_);
        task_ = task;
        cancelNow = cancelled_;
    }
    if (cancelNow && task) task->cancel();
}

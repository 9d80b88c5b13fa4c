#include "platform/system/SKStoreReviewController.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"

void SKStoreReviewController::requestReviewInScene(const std::shared_ptr<UIWindowScene>&) {
    ASSERT_MAIN_THREAD();
    consoleLog("Store review requested");
}

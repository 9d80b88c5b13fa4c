#include "cloud/sugarsync/SugarSyncTransfer.h"

#include "cloud/sugarsync/SSHttpFetcher.h"
#include "platform/foundation/RunLoop.h"

void SugarSyncTransfer::cancel() {
    ASSERT_MAIN_THREAD();
    cancelled_ = true;
    if (auto fetcher = std::exchange(fetcher_, nullptr)) fetcher->cancel();
}

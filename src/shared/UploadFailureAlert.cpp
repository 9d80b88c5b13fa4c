/*
 * Joins the name and reason into one message and queues its alert for the main queue.
 */
#include "shared/UploadFailureAlert.h"

#include "platform/foundation/DispatchQueue.h"
#include "shared/ViewControllerExtensions.h"

void showUploadFailure(const std::string& name, const std::string& reason) {
    DispatchQueue::main().async(
        [message = name + ": " + reason] { showTopMostAlert("Failed To Upload item", message); });
}

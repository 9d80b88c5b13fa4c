/*
 * Builds the whole message on the calling thread and captures it by value, so the main-queue alert
 * never touches the caller's strings.
 */
#include "shared/DownloadFailureAlert.h"

#include "platform/foundation/DispatchQueue.h"
#include "shared/ViewControllerExtensions.h"

void showDownloadFailure(const std::string& name, const std::string& reason) {
    DispatchQueue::main().async(
        [message = "Could not download " + name + ": " + reason] { showTopMostAlert("Error", message); });
}

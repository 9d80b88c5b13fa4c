#include "shared/DownloadFailureAlert.h"

#include "platform/foundation/Console.h"
#include "shared/ViewControllerExtensions.h"

void showDownloadFailure(const std::string& name, const std::string& reason) {
    consoleLog("Download failed: " + name + ": " + reason);
    showTopMostAlert("Error", "The download of " + name + " failed: " + reason);
}

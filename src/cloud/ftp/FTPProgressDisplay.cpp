#include "cloud/ftp/FTPProgressDisplay.h"

#include "app/SharedAppDelegate.h"
#include "app/AppDelegate.h"

namespace FTPProgressDisplay {

void showBusy() {
    if (auto app = sharedAppDelegate()) app->showHud();
}

void hide() {
    if (auto app = sharedAppDelegate()) app->hidehud();
}

void showDeterminate(const std::string& title, const std::string& subtitle) {
    if (auto app = sharedAppDelegate()) {
        app->setUpProgressViewWithTitle(title, subtitle);
        app->showDownloadProgressinView();
    }
}

void setFraction(float fraction) {
    if (auto app = sharedAppDelegate()) app->setProgressOfFileOperation(fraction);
}

} // namespace FTPProgressDisplay

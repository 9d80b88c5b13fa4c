#include "cloud/ftp/FTPProgressDisplay.h"

#include "shared/AppServices.h"

namespace FTPProgressDisplay {

void showBusy() {
    if (auto app = appServices()) app->showHud();
}

void hide() {
    if (auto app = appServices()) app->hidehud();
}

void showDeterminate(const std::string& title, const std::string& subtitle) {
    if (auto app = appServices()) {
        app->setUpProgressViewWithTitle(title, subtitle);
        app->showDownloadProgressinView();
    }
}

void setFraction(float fraction) {
    if (auto app = appServices()) app->setProgressOfFileOperation(fraction);
}

} // namespace FTPProgressDisplay

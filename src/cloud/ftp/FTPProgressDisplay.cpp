#include "cloud/ftp/FTPProgressDisplay.h"

#include "shared/AppServices.h"

namespace FTPProgressDisplay {

void showBusy(AppServices* app) {
    if (app) app->showHud();
}

void hide(AppServices* app) {
    if (app) app->hidehud();
}

void showDeterminate(AppServices* app, const std::string& title, const std::string& subtitle) {
    if (!app) return;
    app->setUpProgressViewWithTitle(title, subtitle);
    app->showDownloadProgressinView();
}

void setFraction(AppServices* app, float fraction) {
    if (app) app->setProgressOfFileOperation(fraction);
}

} // namespace FTPProgressDisplay

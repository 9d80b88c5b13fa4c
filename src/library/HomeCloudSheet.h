#pragma once

#include "library/HomeVC.h"

#include <memory>

// The home screen's cloud sheet and hand-over: the upload and download buttons open the sheet (a popover
// on a tablet, a 230-point sheet elsewhere); the tapped service button comes back to the screen, whose road
// for that service (by the services table's tag) opens the browser through CloudLauncher with the screen's
// direction, selection and local folder. A part of the screen it is made with, which outlives it; main
// thread only.
class HomeCloudSheet {
  public:
    explicit HomeCloudSheet(HomeVC& screen) : screen_(screen) {}

    void cloudUploadButtonClicked(const std::shared_ptr<UIControl>& sender);
    void downloadFromCloud(const std::shared_ptr<UIControl>& sender);
    // The road of the button's tag, on the screen (its members openBox, uploadToDropbox, ...).
    void cloudButtonClicked(const std::shared_ptr<UIButton>& sender);
    // The roads' launcher, with the screen's hand-over.
    CloudLauncher cloudLauncher();

  private:
    void presentCloudSheet(bool isDownload, const std::shared_ptr<UIControl>& sender);

    HomeVC& screen_;
};

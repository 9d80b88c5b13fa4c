#pragma once

#include "library/HomeVC.h"

#include <optional>
#include <vector>

// The home screen's iCloud mirror: the kit set up with the screen as its delegate, each listed document
// fetched into the mirror folder (unless the mirror holds a newer copy), pull to refresh, the alert when
// iCloud is not available, and one reload of the iCloud section after a burst of changes. A part of the
// screen it is made with, which outlives it. The fetches may start on any thread and complete on the main
// queue; everything else runs on the main thread.
class HomeICloudMirror {
  public:
    explicit HomeICloudMirror(HomeVC& screen) : screen_(screen) {}

    void setUp();
    void refreshCloudList();
    void fetchICloudDocuments(const std::vector<URL>& files);
    void writeICloudMirrorFile(const std::optional<ICloudDocument>& document, const std::optional<Data>& data,
                               const std::optional<Error>& error);
    void didFinishInitializing();
    void showICloudUnavailableAlert(bool available);
    void scheduleICloudReload();
    void iCloudDeleteCompleted(const std::optional<Error>& error);

  private:
    HomeVC& screen_;
};

#pragma once

#include "library/HomeVC.h"

#include <memory>

// The home screen's "Open In": a row's file handed to the share sheet (on a tablet) or to the document
// interaction controller's menu (elsewhere), which the screen keeps in documentController. A part of the
// screen it is made with, which outlives it; main thread only.
class HomeShare {
  public:
    explicit HomeShare(HomeVC& screen) : screen_(screen) {}

    // The row menu's "Open In": nothing when the row is not on screen; a console line when the file is
    // gone; else the controller is made and, on the next turn of the main queue, shareFiles runs.
    void openIn(const IndexPath& indexPath, const HomeVC::RowFile& rowFile, std::weak_ptr<UIView> sourceView);
    void shareFiles(const URL& url, const std::shared_ptr<UIView>& sourceView);

  private:
    HomeVC& screen_;
};

#pragma once

#include "library/HomeVC.h"

// The home screen's mail: the selected recordings as attachments (at most 25 MB together) in a composer
// the screen presents and is the delegate of, and what the screen shows when the composer closes. A part
// of the screen it is made with, which outlives it; main thread only.
class HomeMail {
  public:
    explicit HomeMail(HomeVC& screen) : screen_(screen) {}

    void mailSelectedFiles();
    void didFinish(MFMailComposeViewController& controller, MFMailComposeResult result);

  private:
    void presentOKAlert(const std::optional<std::string>& title, const std::string& message);

    HomeVC& screen_;
};

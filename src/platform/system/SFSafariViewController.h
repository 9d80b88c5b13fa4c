#pragma once

#include "platform/foundation/URL.h"
#include "platform/uikit/UIViewController.h"

#include <memory>

// The in-app browser. A terminal shows no page: the screen, presented over the application, shows the
// page's address and a Done button, and once on screen it hands the address to the one opener
// (ApplicationOpener: "open ADDRESS" in print mode, the desktop's browser otherwise). Done closes it.
//
// Only web pages are shown: https addresses, plain http only to this machine (127.0.0.1, ::1,
// localhost), with nothing in them that could break a printed line. initWithURL gives none for any other
// address, where the phone's browser refuses to start.
//
// Main thread only; present it like any controller.
class SFSafariViewController : public UIViewController {
  public:
    static bool canShowURL(const URL& url);
    // None when canShowURL is false.
    static std::shared_ptr<SFSafariViewController> initWithURL(const URL& url);

    explicit SFSafariViewController(URL url) : url_(std::move(url)) {}
    const URL& url() const { return url_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

  private:
    void doneTapped();

    URL url_;
    bool opened_ = false;
};

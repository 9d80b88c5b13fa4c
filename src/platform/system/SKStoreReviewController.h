#pragma once

#include <memory>

class UIWindowScene;

// The store's request for a rating of the application. There is no store on this device: each request
// writes the one console line "Store review requested", so a person at the device and the tests see that
// it was asked for. Main thread only.
class SKStoreReviewController {
  public:
    static void requestReviewInScene(const std::shared_ptr<UIWindowScene>& scene);
};

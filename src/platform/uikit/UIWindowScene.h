#pragma once

#include <memory>
#include <vector>

class UIWindow;

// A scene of the application. This system has one, a window scene holding every shown window.
class UIScene {
  public:
    virtual ~UIScene() = default;
};

class UIWindowScene : public UIScene {
  public:
    // The shown windows, lowest level first.
    std::vector<std::shared_ptr<UIWindow>> windows() const;
};

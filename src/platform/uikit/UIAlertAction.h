#pragma once

#include <functional>
#include <memory>
#include <string>

enum class UIAlertActionStyle { defaultStyle, cancel, destructive };

// A button of an alert or action sheet.
class UIAlertAction {
  public:
    using Handler = std::function<void(UIAlertAction&)>;
    UIAlertAction(std::string title, UIAlertActionStyle style, Handler handler)
        : title(std::move(title)), style(style), handler_(std::move(handler)) {}
    static std::shared_ptr<UIAlertAction> actionWithTitle(std::string title, UIAlertActionStyle style, Handler handler = {}) {
        return std::make_shared<UIAlertAction>(std::move(title), style, std::move(handler));
    }

    std::string title;
    UIAlertActionStyle style;
    bool enabled = true;
    bool hasHandler() const { return static_cast<bool>(handler_); }
    void runHandler() {
        if (handler_) handler_(*this);
    }

  private:
    Handler handler_;
};

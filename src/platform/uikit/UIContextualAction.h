#pragma once

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class UIContextualActionStyle { normal, destructive };

// A button a swipe on a table row reveals. Its handler gets a completion to call with whether the
// action was done.
class UIContextualAction {
  public:
    using Completion = std::function<void(bool actionPerformed)>;
    using Handler = std::function<void(UIContextualAction&, const std::shared_ptr<UIView>& sourceView, Completion)>;

    UIContextualAction(UIContextualActionStyle style, std::string title, Handler handler)
        : style(style), title(std::move(title)), handler_(std::move(handler)) {}
    static std::shared_ptr<UIContextualAction> contextualActionWithStyle(UIContextualActionStyle style, std::string title,
                                                                         Handler handler) {
        return std::make_shared<UIContextualAction>(style, std::move(title), std::move(handler));
    }

    UIContextualActionStyle style;
    std::string title;
    std::shared_ptr<UIImage> image;
    std::optional<UIColor> backgroundColor;

    void perform(const std::shared_ptr<UIView>& sourceView) {
        if (handler_) handler_(*this, sourceView, [](bool) {});
    }

  private:
    Handler handler_;
};

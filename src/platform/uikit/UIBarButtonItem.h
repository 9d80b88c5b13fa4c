#pragma once

#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIMenu.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

enum class UIBarButtonItemStyle { plain, done };

// An item of a navigation bar or toolbar: a title or an image, and either an action (target-action,
// target held weakly, the action's name kept) or a menu that a tap opens.
class UIBarButtonItem : public UIAccessibility, public std::enable_shared_from_this<UIBarButtonItem> {
  public:
    using Action = std::function<void(UIBarButtonItem& sender)>;

    UIBarButtonItem() = default;
    UIBarButtonItem(std::string title, std::shared_ptr<UIImage> image, UIBarButtonItemStyle style)
        : title(std::move(title)), image(std::move(image)), style(style) {}

    template <class Target, class Method>
    static std::shared_ptr<UIBarButtonItem>
    initWithImage(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style,
                  const std::shared_ptr<Target>& target, Method method, std::string actionName) {
        auto item = std::make_shared<UIBarButtonItem>("", std::move(image), style);
        item->setAction(target, method, std::move(actionName));
        return item;
    }
    template <class Target, class Method>
    static std::shared_ptr<UIBarButtonItem> initWithTitle(std::string title, UIBarButtonItemStyle style,
                                                          const std::shared_ptr<Target>& target,
                                                          Method method, std::string actionName) {
        auto item = std::make_shared<UIBarButtonItem>(std::move(title), nullptr, style);
        item->setAction(target, method, std::move(actionName));
        return item;
    }
    // An item whose tap opens the menu.
    static std::shared_ptr<UIBarButtonItem> initWithTitle(std::string title, std::shared_ptr<UIImage> image,
                                                          std::shared_ptr<UIMenu> menu) {
        auto item = std::make_shared<UIBarButtonItem>(std::move(title), std::move(image),
                                                      UIBarButtonItemStyle::plain);
        item->menu = std::move(menu);
        return item;
    }
    static std::shared_ptr<UIBarButtonItem> initWithCustomView(std::shared_ptr<UIView> view) {
        auto item = std::make_shared<UIBarButtonItem>();
        item->customView = std::move(view);
        return item;
    }

    // The space between toolbar items that takes what is left; shows nothing and takes no touches.
    static std::shared_ptr<UIBarButtonItem> flexibleSpace() {
        auto item = std::make_shared<UIBarButtonItem>();
        item->isFlexibleSpace = true;
        return item;
    }

    std::string title;
    std::shared_ptr<UIImage> image;
    bool isFlexibleSpace = false;
    UIBarButtonItemStyle style = UIBarButtonItemStyle::plain;
    bool enabled = true;
    std::optional<UIColor> tintColor;
    std::shared_ptr<UIMenu> menu;
    std::shared_ptr<UIView> customView;
    int tag = 0;
    // The titles the item may take, so a bar keeps room for the widest; the title shown is title.
    std::set<std::string> possibleTitles;

    // The action's member function takes the sender (std::shared_ptr<UIBarButtonItem>) or nothing.
    template <class Target, class Method>
    void setAction(const std::shared_ptr<Target>& target, Method method, std::string actionName) {
        std::weak_ptr<Target> weak = target;
        setAction(std::weak_ptr<void>(target), std::move(actionName),
                  [weak, method](UIBarButtonItem& sender) {
                      auto strong = weak.lock();
                      if (!strong) return;
                      if constexpr (std::is_invocable_v<Method, Target&, std::shared_ptr<UIBarButtonItem>>)
                          std::invoke(method, *strong, sender.shared_from_this());
                      else
                          std::invoke(method, *strong);
                  });
    }
    void setAction(std::weak_ptr<void> target, std::string actionName, Action action) {
        target_ = std::move(target);
        hasTarget_ = !target_.expired();
        actionName_ = std::move(actionName);
        action_ = std::move(action);
    }
    const std::string& actionName() const { return actionName_; }
    bool hasAction() const { return static_cast<bool>(action_); }
    // Runs the action, when the item is enabled and its target is still there; false when nothing ran.
    bool sendAction() {
        if (!enabled || !action_ || (hasTarget_ && target_.expired())) return false;
        auto keep = shared_from_this();
        action_(*this);
        return true;
    }

  private:
    std::weak_ptr<void> target_;
    bool hasTarget_ = false;
    std::string actionName_;
    Action action_;
};

#pragma once

#include "platform/uikit/UIAction.h"
#include "platform/uikit/UIMenuElement.h"

#include <memory>
#include <string>
#include <vector>

using UIMenuOptions = unsigned;
inline constexpr UIMenuOptions UIMenuOptionsDisplayInline = 1u << 0;
inline constexpr UIMenuOptions UIMenuOptionsDestructive = 1u << 1;
inline constexpr UIMenuOptions UIMenuOptionsSingleSelection = 1u << 5;

// A menu: a title and its children (actions and sub-menus). A sub-menu shown inline lays its children
// into its parent's list.
class UIMenu : public UIMenuElement {
  public:
    UIMenu(std::string title, std::shared_ptr<UIImage> image, std::string identifier, UIMenuOptions options,
           std::vector<std::shared_ptr<UIMenuElement>> children)
        : UIMenuElement(std::move(title), std::move(image)), identifier(std::move(identifier)), options(options),
          children(std::move(children)) {}

    static std::shared_ptr<UIMenu> menuWithTitle(std::string title, std::shared_ptr<UIImage> image, std::string identifier,
                                                 UIMenuOptions options,
                                                 std::vector<std::shared_ptr<UIMenuElement>> children) {
        return std::make_shared<UIMenu>(std::move(title), std::move(image), std::move(identifier), options,
                                        std::move(children));
    }
    static std::shared_ptr<UIMenu> menuWithChildren(std::vector<std::shared_ptr<UIMenuElement>> children) {
        return menuWithTitle("", nullptr, "", 0, std::move(children));
    }

    std::string identifier;
    UIMenuOptions options = 0;
    std::vector<std::shared_ptr<UIMenuElement>> children;

    // The actions as the menu shows them: depth first, inline sub-menus flattened, hidden ones left out.
    std::vector<std::shared_ptr<UIAction>> visibleActions() const;
    // The first visible action with that title; none when there is none.
    std::shared_ptr<UIAction> actionTitled(const std::string& title) const;
};

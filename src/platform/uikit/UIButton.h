#pragma once

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIMenu.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

enum class UIButtonType { custom, system, close };

// A button: a title, image and title colour per control state (a state without its own falls back to
// the normal one), target-action, and optionally a menu shown as its primary action.
class UIButton : public UIControl {
  public:
    explicit UIButton(UIButtonType type = UIButtonType::custom, CGRect frame = CGRectZero);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type) { return std::make_shared<UIButton>(type); }

    UIButtonType buttonType() const { return type_; }

    void setTitle(const std::string& title, UIControlState state);
    std::optional<std::string> titleForState(UIControlState state) const;
    void setImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> imageForState(UIControlState state) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> backgroundImageForState(UIControlState state) const;
    void setTitleColor(UIColor color, UIControlState state);
    std::optional<UIColor> titleColorForState(UIControlState state) const;

    // For the current state.
    std::string currentTitle() const { return titleForState(state()).value_or(""); }
    std::shared_ptr<UIImage> currentImage() const { return imageForState(state()); }

    // The label the title is shown in (font, alignment).
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }

    std::shared_ptr<UIMenu> menu;
    bool showsMenuAsPrimaryAction = false;

  private:
    template <class Value> static const Value* lookUp(const std::map<UIControlState, Value>& table, UIControlState state) {
        auto found = table.find(state);
        if (found == table.end()) found = table.find(UIControlStateNormal);
        return found == table.end() ? nullptr : &found->second;
    }

    UIButtonType type_;
    std::map<UIControlState, std::string> titles_;
    std::map<UIControlState, std::shared_ptr<UIImage>> images_;
    std::map<UIControlState, std::shared_ptr<UIImage>> backgroundImages_;
    std::map<UIControlState, UIColor> titleColors_;
    std::shared_ptr<UILabel> titleLabel_;
};

/*
 * Adds one system button to a bar laid out as equal slots of the bar's full width and toolbar
 * height.
 */
#include "shared/ToolbarButtons.h"

std::shared_ptr<UIButton> addToolbarButton(UIView& toolbar, int position, int count, const std::string& title,
                                           const std::string& identifier) {
    // Splits the width evenly, so count must be positive: a 320-point bar with count 4 gives
    // 80-point buttons, and position 2 starts at x 160.
    const CGFloat width = toolbar.frame().width() / count;
    auto button = std::make_shared<UIButton>(UIButtonType::system,
                                             CGRectMake(position * width, 0, width, toolbarHeight));
    button->setTitle(title, UIControlStateNormal);
    button->accessibilityIdentifier = identifier;
    toolbar.addSubview(button);
    return button;
}

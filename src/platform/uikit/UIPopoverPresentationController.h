#pragma once

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

#include <memory>
#include <optional>

class UIView;
class UIBarButtonItem;

using UIPopoverArrowDirection = unsigned;
inline constexpr UIPopoverArrowDirection UIPopoverArrowDirectionUp = 1u << 0;
inline constexpr UIPopoverArrowDirection UIPopoverArrowDirectionDown = 1u << 1;
inline constexpr UIPopoverArrowDirection UIPopoverArrowDirectionLeft = 1u << 2;
inline constexpr UIPopoverArrowDirection UIPopoverArrowDirectionRight = 1u << 3;
inline constexpr UIPopoverArrowDirection UIPopoverArrowDirectionAny = 0xf;

// Where a popover hangs: a source view and rectangle, or a bar button item; which arrows it may show
// (0: none).
class UIPopoverPresentationController {
  public:
    std::weak_ptr<UIView> sourceView;
    CGRect sourceRect;
    std::weak_ptr<UIBarButtonItem> barButtonItem;
    UIPopoverArrowDirection permittedArrowDirections = UIPopoverArrowDirectionAny;
    // The colour around the content, arrow included; none: the system's.
    std::optional<UIColor> backgroundColor;
    // Something to hang on was given.
    bool hasAnchor() const { return !sourceView.expired() || !barButtonItem.expired(); }
};

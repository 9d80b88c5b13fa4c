#pragma once

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

#include <optional>

// The colours and font of a keypad button of the passcode screen; an absent colour paints nothing, an
// absent font leaves the button's own.
struct PasscodeButtonStyle {
    std::optional<UIColor> lineColor;
    std::optional<UIColor> titleColor;
    std::optional<UIColor> fillColor;
    std::optional<UIColor> selectedLineColor;
    std::optional<UIColor> selectedTitleColor;
    std::optional<UIColor> selectedFillColor;
    std::optional<UIFont> titleFont;
};

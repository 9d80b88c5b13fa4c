#pragma once

#include "platform/uikit/NSTextAlignment.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

#include <optional>
#include <string>

// A line (or lines) of text.
class UILabel : public UIView {
  public:
    using UIView::UIView;

    std::string text;
    UIFont font = UIFont::systemFontOfSize(17);
    std::optional<UIColor> textColor;
    NSTextAlignment textAlignment = NSTextAlignment::natural;
    int numberOfLines = 1; // 0: as many as needed
    bool adjustsFontSizeToFitWidth = false;
    double minimumScaleFactor = 0;
    // A disabled label is drawn dimmed.
    bool enabled = true;
};

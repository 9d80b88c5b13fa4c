#pragma once

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIColor.h"

#include <optional>
#include <string>

// A layer showing a line of text in its frame. Nothing is rendered; the text and how it was asked to look
// are kept.
class CATextLayer : public CALayer {
  public:
    std::string string;
    std::string fontName;
    double fontSize = 36;
    std::optional<UIColor> foregroundColor = UIColor::whiteColor();
    double contentsScale = 1;
};

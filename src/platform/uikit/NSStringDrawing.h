#pragma once

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIFont.h"

#include <string>

// The size a text takes in a font, on one line. There are no glyphs on a terminal: every character
// advances 0.6 of the point size (a monospaced face) and a line is 1.2 point sizes high.
CGSize sizeWithFont(const std::string& text, const UIFont& font);

#pragma once

#include "platform/foundation/Result.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIWindow.h"

#include <memory>
#include <string>

// The front window as a picture, drawn through the graphics layer's raster: each visible view's
// background, the drawn images it shows (a waveform) and the contents its drawing layers hold (the live
// waveform), back to front, at their places in the window. Texts are not drawn: the printed screen has
// them. Main thread only.
class WindowSnapshot {
  public:
    static CGImage render(const std::shared_ptr<UIWindow>& window);
    // render() as a PNG file at path; the error names the path.
    static Result<void> writePNG(const std::shared_ptr<UIWindow>& window, const std::string& path);
};

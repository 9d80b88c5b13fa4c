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
    // render() as a new PNG file at path; the error names the path. A picture is never worth a file that
    // was there: an existing name (a link, even a dangling one, included) is refused, and so is any place
    // inside keepOutOf (the data folder), however the path reaches it (through links or "..").
    static Result<void> writePNG(const std::shared_ptr<UIWindow>& window, const std::string& path,
                                 const std::string& keepOutOf);
};

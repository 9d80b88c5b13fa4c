#include "device/WindowSnapshot.h"

#include "device/ScreenElements.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/graphics/CADrawingLayer.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/PNGRepresentation.h"
#include "platform/graphics/UIImageConversion.h"
#include "platform/uikit/UIImageView.h"

#include <vector>

namespace {
void drawLayerContents(CGContext& context, const CALayer& layer, CGRect place) {
    if (auto drawing = dynamic_cast<const CADrawingLayer*>(&layer); drawing && drawing->contents())
        context.drawImage(*drawing->contents(), place);
    for (const auto& sublayer : layer.sublayers())
        drawLayerContents(context, *sublayer, place);
}
} // namespace

CGImage WindowSnapshot::render(const std::shared_ptr<UIWindow>& window) {
    const CGSize size = window->bounds().size;
    CGContext context(size, 1);
    context.setFillColor(window->backgroundColor.value_or(UIColor::whiteColor()));
    context.fill(window->bounds());
    ScreenElements::walkVisible(window, [&](const std::shared_ptr<UIView>& view) {
        const CGPoint origin = view->convertPointToView(CGPoint{0, 0}, *window);
        const CGRect place{origin, view->frame().size};
        if (view->backgroundColor) {
            context.setFillColor(*view->backgroundColor);
            context.fill(place);
        }
        if (auto imageView = std::dynamic_pointer_cast<UIImageView>(view);
            imageView && imageView->image && !imageView->image->pixels().empty())
            context.drawImage(CGImageFromUIImage(*imageView->image), place);
        drawLayerContents(context, view->layer(), place);
        return true;
    });
    return context.image();
}

Result<void> WindowSnapshot::writePNG(const std::shared_ptr<UIWindow>& window, const std::string& path) {
    auto png = PNGRepresentation(render(window));
    if (!png) return Error{"cannot make the picture: " + png.error().localizedDescription};
    auto written =
        writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    if (!written) return Error{"cannot write " + path + ": " + written.error().localizedDescription};
    return {};
}

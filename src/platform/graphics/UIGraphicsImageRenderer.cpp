#include "platform/graphics/UIGraphicsImageRenderer.h"

#include "platform/graphics/UIGraphics.h"

std::shared_ptr<CGImage> UIGraphicsImageRenderer::image(const std::function<void(CGContext& context)>& actions) const {
    CGContext context(size_, format_.scale);
    UIGraphicsPushContext(context);
    actions(context);
    UIGraphicsPopContext();
    return context.makeImage();
}

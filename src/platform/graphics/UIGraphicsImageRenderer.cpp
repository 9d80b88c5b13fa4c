#include "platform/graphics/UIGraphicsImageRenderer.h"

#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImageConversion.h"

std::shared_ptr<UIImage>
UIGraphicsImageRenderer::image(const std::function<void(CGContext& context)>& actions) const {
    CGContext context(size_, format_.scale);
    UIGraphicsPushContext(context);
    actions(context);
    UIGraphicsPopContext();
    return UIImageFromCGImage(context.image());
}

/*
 * Draws an image stretched over a renderer canvas of the target size and returns the result.
 */
#include "shared/UIImageResized.h"

#include "platform/graphics/UIGraphicsImageRenderer.h"
#include "platform/graphics/UIImageConversion.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<UIImage> resized(const UIImage& image, CGSize targetSize) {
    // At the main screen's scale the output has targetSize times scale pixels.
    const UIGraphicsImageRenderer renderer(targetSize, {UIScreen::mainScreen().scale()});
    const CGImage pixels = CGImageFromUIImage(image);
    return renderer.image([&](CGContext& context) {
        context.drawImage(pixels, CGRectMake(0, 0, targetSize.width, targetSize.height));
    });
}

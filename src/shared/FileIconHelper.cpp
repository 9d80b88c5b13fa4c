/*
 * Looks the image up by the name that cloudIconNameForExtension returns.
 */
#include "shared/FileIconHelper.h"

#include "shared/CloudIcons.h"

std::shared_ptr<UIImage> FileIconHelper::getImageForExtension(const std::string& extension) {
    return UIImage::imageNamed(cloudIconNameForExtension(extension));
}

#include "onboarding/IntroCell.h"

#include "platform/uikit/UIDevice.h"

namespace {
bool onPad() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
}
} // namespace

void IntroCell::awakeFromNib() {
    UICollectionViewCell::awakeFromNib();
    if (onPad()) imageView->contentMode = UIViewContentMode::scaleToFill;
}

void IntroCell::configure(const IntroItem& item) {
    const std::string name = onPad() && item.ipadImage ? *item.ipadImage : item.iphoneImage;
    imageView->image = UIImage::imageNamed(name);
}

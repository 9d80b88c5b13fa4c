#include "onboarding/IntroCell.h"

#include "platform/uikit/UIDevice.h"

void IntroCell::awakeFromNib() {
    UICollectionViewCell::awakeFromNib();
    if (UIDevice::currentDevice().isPad()) imageView->contentMode = UIViewContentMode::scaleToFill;
}

void IntroCell::configure(const IntroItem& item) {
    const std::string name =
        UIDevice::currentDevice().isPad() && item.ipadImage ? *item.ipadImage : item.iphoneImage;
    imageView->image = UIImage::imageNamed(name);
}

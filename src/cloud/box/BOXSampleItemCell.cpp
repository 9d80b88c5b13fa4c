#include "cloud/box/BOXSampleItemCell.h"

#include "cloud/box/BOXSampleThumbnailsHelper.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/CABasicAnimation.h"
#include "shared/CloudIcons.h"

void BOXSampleItemCell::setItem(const std::optional<BOXItem>& entry) {
    if (!entry) return;
    item_ = entry;
    textLabel()->text = entry->name;
    updateThumbnail();
}

std::shared_ptr<UIImage> BOXSampleItemCell::getTheImage(const std::string& extension) {
    return UIImage::imageNamed(cloudIconNameForExtension(extension));
}

void BOXSampleItemCell::updateThumbnail() {
    if (!item_) return;
    if (item_->isFolder()) {
        imageView()->image = UIImage::imageNamed("Folder_cloud");
        return;
    }
    const std::string userID = client_ && client_->user() ? client_->user()->modelID : "";
    auto& store = BOXSampleThumbnailsHelper::sharedInstance();
    if (auto stored = store.thumbnailForItemWithID(item_->modelID, userID)) {
        imageView()->image = stored;
        return;
    }
    imageView()->image = getTheImage(pathExtension(item_->name));
    if (!client_ || !BOXSampleThumbnailsHelper::shouldDownloadThumbnailForItemWithName(item_->name)) return;
    std::weak_ptr<BOXSampleItemCell> weak = std::static_pointer_cast<BOXSampleItemCell>(shared_from_this());
    request_ = client_->thumbnail(
        item_->modelID, 64,
        [weak, itemID = item_->modelID, userID](const std::shared_ptr<UIImage>& image,
                                                const std::optional<BOXError>& error) {
            if (error || !image) return;
            BOXSampleThumbnailsHelper::sharedInstance().storeThumbnailForItemWithID(itemID, userID, image);
            auto cell = weak.lock();
            if (!cell) return;
            cell->imageView()->image = image;
            auto fade = CABasicAnimation::animationWithKeyPath("opacity");
            fade.toValue = 1;
            fade.duration = 0.3;
            cell->imageView()->layer().addAnimation(fade, "fade");
        });
}

void BOXSampleItemCell::prepareForReuse() {
    if (request_) request_->cancel();
    request_ = nullptr;
}

#include "cloud/box/BOXSampleThumbnailsHelper.h"

#include "platform/foundation/Shared.h"
#include "platform/foundation/URL.h"

#include <algorithm>
#include <array>
#include <cctype>

BOXSampleThumbnailsHelper& BOXSampleThumbnailsHelper::sharedInstance() {
    static Shared<BOXSampleThumbnailsHelper> helper;
    return *helper;
}

std::string BOXSampleThumbnailsHelper::keyForItemID(const std::string& itemID, const std::string& userID) {
    return userID + "_" + itemID;
}

void BOXSampleThumbnailsHelper::storeThumbnailForItemWithID(const std::string& itemID,
                                                            const std::string& userID,
                                                            std::shared_ptr<UIImage> thumbnail) {
    std::lock_guard lock(mutex_);
    thumbnailCache_[keyForItemID(itemID, userID)] = std::move(thumbnail);
}

std::shared_ptr<UIImage> BOXSampleThumbnailsHelper::thumbnailForItemWithID(const std::string& itemID,
                                                                           const std::string& userID) const {
    std::lock_guard lock(mutex_);
    const auto found = thumbnailCache_.find(keyForItemID(itemID, userID));
    return found == thumbnailCache_.end() ? nullptr : found->second;
}

bool BOXSampleThumbnailsHelper::shouldDownloadThumbnailForItemWithName(const std::string& name) {
    static constexpr std::array<const char*, 11> extensions{"png", "jpg", "jpeg", "gif", "tiff", "tif",
                                                            "bmp", "avi", "m4v",  "mov", "mp4"};
    std::string extension = pathExtension(name);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

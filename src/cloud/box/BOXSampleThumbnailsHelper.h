#pragma once

#include "platform/uikit/UIImage.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

// The thumbnails fetched for the older Box item cells, for the life of the process, by account and entry.
// Entries are never removed. Safe from any thread.
class BOXSampleThumbnailsHelper {
  public:
    static BOXSampleThumbnailsHelper& sharedInstance();

    void storeThumbnailForItemWithID(const std::string& itemID, const std::string& userID,
                                     std::shared_ptr<UIImage> thumbnail);
    std::shared_ptr<UIImage> thumbnailForItemWithID(const std::string& itemID,
                                                    const std::string& userID) const;
    // Whether the service makes thumbnails for a file of that name (images and videos, by extension).
    static bool shouldDownloadThumbnailForItemWithName(const std::string& name);
    // "<user id>_<item id>"
    static std::string keyForItemID(const std::string& itemID, const std::string& userID);

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<UIImage>> thumbnailCache_;
};

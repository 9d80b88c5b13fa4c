#pragma once

#include "platform/kits/box/BOXContentClient.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>
#include <optional>
#include <string>

// A table row showing a Box entry's name with an icon by kind, or the file's thumbnail: a stored one at once,
// else one fetched (size 64) for images and videos and kept in BOXSampleThumbnailsHelper. Main thread.
class BOXSampleItemCell : public UITableViewCell {
  public:
    using UITableViewCell::UITableViewCell;

    // Shows the entry; with none nothing changes.
    void setItem(const std::optional<BOXItem>& entry);
    const std::optional<BOXItem>& item() const { return item_; }
    std::shared_ptr<BOXContentClient> client() const { return client_; }
    void setClient(std::shared_ptr<BOXContentClient> client) { client_ = std::move(client); }
    // The thumbnail request on its way, if any.
    const std::shared_ptr<BOXRequest>& request() const { return request_; }

    void updateThumbnail();
    // The bundle image for a file extension (compared in lower case).
    static std::shared_ptr<UIImage> getTheImage(const std::string& extension);
    void prepareForReuse() override;

  private:
    std::optional<BOXItem> item_;
    std::shared_ptr<BOXContentClient> client_;
    std::shared_ptr<BOXRequest> request_;
};

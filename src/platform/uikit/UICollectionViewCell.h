#pragma once

#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

// An item of a collection view; its content goes into the content view.
class UICollectionViewCell : public UIView {
  public:
    using UIView::UIView;
    std::shared_ptr<UIView> contentView() {
        if (!contentView_) {
            contentView_ = std::make_shared<UIView>(bounds());
            addSubview(contentView_);
        }
        return contentView_;
    }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    bool selected = false;
    virtual void prepareForReuse() {}

  private:
    std::shared_ptr<UIView> contentView_;
    std::string reuseIdentifier_;
};

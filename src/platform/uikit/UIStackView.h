#pragma once

#include "platform/uikit/UIView.h"

#include <algorithm>
#include <memory>
#include <vector>

enum class UILayoutConstraintAxis { horizontal, vertical };
enum class UIStackViewAlignment { fill, leading, center, trailing };
enum class UIStackViewDistribution { fill, fillEqually, fillProportionally, equalSpacing, equalCentering };

// A row or column of views. Arranged views are also subviews, in the same order.
class UIStackView : public UIView {
  public:
    explicit UIStackView(std::vector<std::shared_ptr<UIView>> views = {}) {
        for (auto& view : views) addArrangedSubview(view);
    }
    UILayoutConstraintAxis axis = UILayoutConstraintAxis::horizontal;
    UIStackViewAlignment alignment = UIStackViewAlignment::fill;
    UIStackViewDistribution distribution = UIStackViewDistribution::fill;
    CGFloat spacing = 0;

    const std::vector<std::shared_ptr<UIView>>& arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(const std::shared_ptr<UIView>& view) {
        arranged_.push_back(view);
        addSubview(view);
    }
    void removeArrangedSubview(const std::shared_ptr<UIView>& view) {
        arranged_.erase(std::remove(arranged_.begin(), arranged_.end(), view), arranged_.end());
    }

  private:
    std::vector<std::shared_ptr<UIView>> arranged_;
};

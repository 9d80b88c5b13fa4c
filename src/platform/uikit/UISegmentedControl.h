#pragma once

#include "platform/uikit/UIControl.h"

#include <algorithm>
#include <string>
#include <vector>

// A row of titled segments, one of them selected (or none: -1). Selecting by code sends nothing; a
// person's choice is setSelectedSegmentIndex() followed by the value-changed event.
class UISegmentedControl : public UIControl {
  public:
    explicit UISegmentedControl(std::vector<std::string> items = {}) : titles_(std::move(items)) {}

    int numberOfSegments() const { return static_cast<int>(titles_.size()); }
    void insertSegmentWithTitle(const std::string& title, int index, bool /*animated*/ = false) {
        index = std::clamp(index, 0, numberOfSegments());
        titles_.insert(titles_.begin() + index, title);
    }
    void removeAllSegments() {
        titles_.clear();
        selectedSegmentIndex_ = -1;
    }
    std::string titleForSegmentAtIndex(int index) const {
        return index >= 0 && index < numberOfSegments() ? titles_[static_cast<std::size_t>(index)] : "";
    }
    void setTitle(const std::string& title, int index) {
        if (index >= 0 && index < numberOfSegments()) titles_[static_cast<std::size_t>(index)] = title;
    }
    int selectedSegmentIndex() const { return selectedSegmentIndex_; }
    void setSelectedSegmentIndex(int index) { selectedSegmentIndex_ = index >= 0 && index < numberOfSegments() ? index : -1; }
    std::optional<UIColor> selectedSegmentTintColor;

  private:
    std::vector<std::string> titles_;
    int selectedSegmentIndex_ = -1;
};

#pragma once

#include "platform/uikit/UIView.h"

#include <functional>
#include <string>

// The search field of a search controller. Setting text by code tells nobody; typeText() is a person
// typing (the search controller becomes active and its updater hears it).
class UISearchBar : public UIView {
  public:
    using UIView::UIView;
    std::string text;
    std::string placeholder;
    void typeText(const std::string& newText) {
        text = newText;
        if (onEdit_) onEdit_();
    }

  private:
    friend class UISearchController;
    std::function<void()> onEdit_;
};

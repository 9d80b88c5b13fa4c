#pragma once

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBarAppearance.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>

// The attributes of a bar's title text.
struct NSTextAttributes {
    std::optional<UIColor> foregroundColor;
    std::optional<UIFont> font;
};

enum class UIBarMetrics { defaultMetrics, compact };
enum class UIBarStyle { defaultStyle, black };

// The bar of a navigation controller: its look. appearance() is the shared look that bars start from.
class UINavigationBar : public UIView {
  public:
    using UIView::UIView;
    static UINavigationBar& appearance();

    std::optional<UIColor> barTintColor;
    bool translucent = true;
    bool prefersLargeTitles = false;
    UIBarStyle barStyle = UIBarStyle::defaultStyle;
    NSTextAttributes titleTextAttributes;
    std::shared_ptr<UIImage> shadowImage;
    std::optional<UINavigationBarAppearance> standardAppearance;
    std::optional<UINavigationBarAppearance> scrollEdgeAppearance;
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIBarMetrics metrics) {
        if (metrics == UIBarMetrics::defaultMetrics) backgroundImage_ = std::move(image);
    }
    std::shared_ptr<UIImage> backgroundImageForBarMetrics(UIBarMetrics metrics) const {
        return metrics == UIBarMetrics::defaultMetrics ? backgroundImage_ : nullptr;
    }

  private:
    std::shared_ptr<UIImage> backgroundImage_;
};

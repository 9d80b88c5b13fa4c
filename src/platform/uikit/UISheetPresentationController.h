#pragma once

#include "platform/uikit/CGGeometry.h"

#include <string>
#include <vector>

// A height a page or form sheet may rest at.
struct UISheetPresentationControllerDetent {
    std::string identifier;
    CGFloat height = 0;

    static UISheetPresentationControllerDetent customDetentWithIdentifier(std::string identifier,
                                                                          CGFloat height) {
        return {std::move(identifier), height};
    }
};

// How a page or form sheet sits at the bottom of the window: the heights it may take (none: the whole
// window; it opens at the first), its grabber, the radius of its top corners, and whether scrolling its
// content to the edge grows it.
class UISheetPresentationController {
  public:
    std::vector<UISheetPresentationControllerDetent> detents;
    bool prefersGrabberVisible = false;
    CGFloat preferredCornerRadius = 0;
    bool prefersScrollingExpandsWhenScrolledToEdge = true;
};

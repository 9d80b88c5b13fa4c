#pragma once

#include "platform/uikit/UIColor.h"

#include <optional>

// How a navigation bar looks in one of its states (standard, scrolled to the edge).
struct UINavigationBarAppearance {
    bool opaqueBackground = false;
    std::optional<UIColor> backgroundColor;

    void configureWithOpaqueBackground() { opaqueBackground = true; }
};

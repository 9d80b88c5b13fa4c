#pragma once

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

// The cloud browsers' bottom bar: a strip of equal buttons, since the navigation controller has no toolbar.
inline constexpr CGFloat toolbarHeight = 44;

// Adds a titled button at the position (from 0) of a bar holding count buttons, and returns it.
std::shared_ptr<UIButton> addToolbarButton(UIView& toolbar, int position, int count, const std::string& title,
                                           const std::string& identifier);

#pragma once

#include "platform/uikit/UIViewController.h"

#include <string>

// Whether the controller was shown modally, true at the first rule that holds: it is the first of a
// navigation controller that was presented; it was presented; its navigation controller's presenter
// presents that navigation controller (which also holds when it has no navigation controller and so both
// sides are absent). This system has no tab bars, so the tab-bar rule never holds.
bool isModal(const UIViewController& controller);

// An alert with the title, the message and one cancel-style "Ok" (localized), presented animated on the
// last controller of the presented chain from the root of the first window of the first scene. Nothing
// is shown when any step finds nothing.
void showTopMostAlert(const std::string& title, const std::string& message);

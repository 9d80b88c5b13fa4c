#include "platform/uikit/UIAccessibility.h"

#include "platform/uikit/UIApplication.h"

void UIAccessibilityPostNotification(UIAccessibilityNotification notification, const std::string& argument) {
    if (notification == UIAccessibilityNotification::announcement)
        UIApplication::sharedApplication().recordAnnouncement(argument);
}

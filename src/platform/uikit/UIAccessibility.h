#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using UIAccessibilityTraits = std::uint64_t;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitNone = 0;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitButton = 1u << 0;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitLink = 1u << 1;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitImage = 1u << 2;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitSelected = 1u << 3;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitStaticText = 1u << 6;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitNotEnabled = 1u << 8;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitUpdatesFrequently = 1u << 10;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitStartsMediaSession = 1u << 11;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitAdjustable = 1u << 12;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitHeader = 1u << 16;

// What assistive technology (and the terminal device, and the screen tests) know an element by.
// Views and bar button items carry these.
class UIAccessibility {
  public:
    virtual ~UIAccessibility() = default;

    std::string accessibilityIdentifier;
    std::string accessibilityLabel;
    std::string accessibilityHint;
    std::string accessibilityValue;
    bool isAccessibilityElement = false;
    UIAccessibilityTraits accessibilityTraits = UIAccessibilityTraitNone;
    // When set, the elements assistive technology visits inside this one, in order.
    std::vector<std::weak_ptr<UIAccessibility>> accessibilityElements;
};

enum class UIAccessibilityNotification { announcement, screenChanged, layoutChanged };

// Posts to VoiceOver. Announcements are kept by the application for inspection
// (UIApplication::announcements()).
void UIAccessibilityPostNotification(UIAccessibilityNotification notification, const std::string& argument);

#pragma once

#include <optional>
#include <string>

// One onboarding page: its texts and the names of its picture on a phone and on a pad.
struct IntroItem {
    std::string title;
    std::string description;
    std::string iphoneImage;
    std::optional<std::string> ipadImage;
};

#include "cloud/sugarsync/SugarSyncDescriptionText.h"

std::string describedValue(const std::optional<std::string>& text) {
    return text ? *text : "(null)";
}

std::string describedValue(const std::optional<URL>& url) {
    return url ? url->absoluteString() : "(null)";
}

std::string yesOrNo(bool value) {
    return value ? "YES" : "NO";
}

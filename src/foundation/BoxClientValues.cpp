#include "foundation/BoxClientValues.h"

#include "platform/foundation/NSBundle.h"

namespace {
std::optional<std::string> infoText(const std::string& key) {
    auto value = NSBundle::mainBundle().objectForInfoDictionaryKey(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}
} // namespace

std::optional<std::string> boxClientID() { return infoText("BOX_CLIENT_ID"); }
std::optional<std::string> boxClientSecret() { return infoText("BOX_CLIENT_SECRET"); }
std::optional<std::string> boxRedirectURI() { return infoText("BOX_REDIRECT_URI"); }

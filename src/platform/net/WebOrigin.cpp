#include "platform/net/WebOrigin.h"

#include "platform/foundation/CaseFolding.h"

std::string webOrigin(const std::string& address) {
    const auto authority = address.find("://");
    if (authority == std::string::npos || authority == 0) return "";
    const auto end = address.find_first_of("/?#", authority + 3);
    std::string origin = address.substr(0, end);
    // Credentials in the authority are no part of the origin.
    const auto at = origin.rfind('@');
    if (at != std::string::npos && at > authority) origin.erase(authority + 3, at - authority - 2);
    if (origin.size() == authority + 3) return "";
    return asciiLowercased(origin);
}

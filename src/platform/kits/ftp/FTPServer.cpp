#include "platform/kits/ftp/FTPServer.h"

#include "platform/kits/ftp/FTPLocation.h"
#include "platform/kits/ftp/ListingTokens.h"

#include <string_view>

namespace {

std::string_view trimmingBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// "host:2121" or "[::1]:2121" names a port; "host", "[::1]" and "host:" do not.
bool namesPort(std::string_view authority) {
    const auto colon = authority.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == authority.size()) return false;
    const auto bracket = authority.rfind(']');
    return authority.front() != '[' || (bracket != std::string_view::npos && bracket < colon);
}

} // namespace

std::optional<std::string> FTPServer::urlForFileNamed(const std::string& name) const {
    std::string location = collapsingDoubledSlashes(trimmingBlanks(destination));
    if (const auto separator = location.find("://"); separator != std::string::npos) {
        if (!equalsIgnoringCase(std::string_view(location).substr(0, separator), "ftp")) return std::nullopt;
        location.erase(0, separator + 3);
    }
    const auto escapedLocation = percentEscapedLocation(location);
    const auto escapedName = percentEscapedName(name);
    if (!escapedLocation || !escapedName || escapedName->empty()) return std::nullopt;

    const auto slash = escapedLocation->find('/');
    std::string authority = escapedLocation->substr(0, slash);
    std::string folder = slash == std::string::npos ? "/" : escapedLocation->substr(slash);
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
    if (!namesPort(authority)) {
        if (authority.back() == ':') authority.pop_back();
        authority += ":" + std::to_string(port);
    }
    if (folder.back() != '/') folder.push_back('/');
    return "ftp://" + authority + folder + *escapedName;
}

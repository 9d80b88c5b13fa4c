#include "cloud/sugarsync/SugarSyncResourceURL.h"

#include "platform/foundation/PercentEncoding.h"

namespace {

// Every piece is escaped but for the unreserved characters; ":" stays as the separator the service uses.
std::string escapedPathComponent(const std::string& dsid) {
    std::string component;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = dsid.find_first_of("/:", start);
        component += percentEncoded(std::string_view(dsid).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        component.push_back(':');
        start = slash + 1;
    }
    if (component == ".") return "%2E";
    if (component == "..") return "%2E%2E";
    return component;
}

} // namespace

URL resourceURLForDsid(const URL& serviceAddress, const std::string& kind, const std::string& dsid) {
    return serviceAddress.URLByAppendingPathComponent(kind).URLByAppendingPathComponent(
        escapedPathComponent(dsid));
}

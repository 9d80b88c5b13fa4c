#include "cloud/sugarsync/SugarSyncResourceURL.h"

#include <climits>
#include <curl/curl.h>

namespace {

// libcurl escapes everything but the unreserved characters; ":" stays as the separator the service uses.
std::string escapedPathComponent(const std::string& dsid) {
    std::string component;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = dsid.find_first_of("/:", start);
        const std::string piece =
            dsid.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!piece.empty() && piece.size() <= static_cast<std::size_t>(INT_MAX)) {
            char* escaped = curl_easy_escape(nullptr, piece.data(), static_cast<int>(piece.size()));
            if (escaped) component += escaped;
            curl_free(escaped);
        }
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

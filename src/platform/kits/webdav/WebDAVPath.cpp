#include "platform/kits/webdav/WebDAVPath.h"

#include "platform/foundation/PercentEncoding.h"

std::optional<std::string> webDAVEscapedPath(std::string_view decodedPath) {
    std::string escaped;
    std::size_t start = 0;
    while (start <= decodedPath.size()) {
        const auto slash = decodedPath.find('/', start);
        const auto end = slash == std::string_view::npos ? decodedPath.size() : slash;
        const std::string_view segment = decodedPath.substr(start, end - start);
        if (segment == "." || segment == "..") return std::nullopt;
        if (!segment.empty()) escaped += "/" + percentEncoded(segment);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    const bool endsWithSlash = !decodedPath.empty() && decodedPath.back() == '/';
    if (escaped.empty() || endsWithSlash) escaped += "/";
    return escaped;
}

std::optional<std::string> webDAVServerPathWithinRoot(std::string_view serverPath,
                                                      std::string_view rootPath) {
    while (!rootPath.empty() && rootPath.back() == '/')
        rootPath.remove_suffix(1);
    if (!serverPath.starts_with('/') || !serverPath.starts_with(rootPath)) return std::nullopt;
    const std::string_view rest = serverPath.substr(rootPath.size());
    if (rest.empty()) return "/";
    if (rest.front() != '/') return std::nullopt;
    return std::string(rest);
}

std::string webDAVPathWithoutTrailingSlash(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

#include "platform/kits/ftp/CFURLCreateCopyAppendingPathComponent.h"

#include "platform/kits/ftp/FTPLocation.h"

std::optional<URL> CFURLCreateCopyAppendingPathComponent(const URL& url, std::string_view pathComponent,
                                                         bool isDirectory) {
    const auto segment = percentEscapedName(pathComponent);
    if (!segment) return std::nullopt;
    std::string text = url.absoluteString();
    if (text.empty() || text.back() != '/') text.push_back('/');
    text += *segment;
    if (isDirectory) text.push_back('/');
    return URL::URLWithString(text);
}

#include "platform/foundation/SafeJoin.h"

#include "platform/foundation/URL.h"

std::optional<std::string> safeJoin(const std::string& folder, std::string_view name) {
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    return stringByAppendingPathComponent(folder, std::string(name));
}

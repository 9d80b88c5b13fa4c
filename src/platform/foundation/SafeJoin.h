#pragma once

#include <optional>
#include <string>
#include <string_view>

// Joins a name that came from a user or a server to a local folder. Refuses (none) a name that could
// reach outside the folder or name nothing: "", ".", "..", or one holding "/" or NUL.
std::optional<std::string> safeJoin(const std::string& folder, std::string_view name);

#pragma once

#include <optional>
#include <string>

// The answers given to permission requests, kept in the data folder (Permissions.json) so a second
// start does not ask again. Safe from any thread.
class PermissionStore {
  public:
    static std::optional<bool> answerFor(const std::string& permission);
    static void setAnswer(const std::string& permission, std::optional<bool> allowed);
};

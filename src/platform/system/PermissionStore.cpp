#include "platform/system/PermissionStore.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {
// Opened per call: the data folder may change between tests, and the file is tiny.
NSUserDefaults store() { return NSUserDefaults(ApplicationHome::path() + "/Permissions.json"); }
} // namespace

std::optional<bool> PermissionStore::answerFor(const std::string& permission) {
    auto value = store().objectForKey(permission);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

void PermissionStore::setAnswer(const std::string& permission, std::optional<bool> allowed) {
    auto permissions = store();
    if (allowed)
        permissions.setBool(*allowed, permission);
    else
        permissions.removeObjectForKey(permission);
}

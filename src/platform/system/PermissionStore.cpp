#include "platform/system/PermissionStore.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Shared.h"

#include <map>
#include <mutex>

namespace {

// The answers given during this run, for the data folder they were given in (a test moves from folder
// to folder; a device keeps one path, wherever its folder went).
struct RunAnswers {
    std::mutex mutex;
    std::string home;
    std::map<std::string, std::optional<bool>> answers;
};

RunAnswers& runAnswers() {
    static Shared<RunAnswers> answers;
    return *answers;
}

// Opened per call: the data folder may change between tests, and the file is tiny.
NSUserDefaults store(const std::string& home) {
    return NSUserDefaults(home + "/Permissions.json");
}

} // namespace

std::optional<bool> PermissionStore::answerFor(const std::string& permission) {
    const std::string home = ApplicationHome::path();
    {
        auto& run = runAnswers();
        std::lock_guard lock(run.mutex);
        if (run.home == home)
            if (const auto given = run.answers.find(permission); given != run.answers.end())
                return given->second;
    }
    auto value = store(home).objectForKey(permission);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

void PermissionStore::setAnswer(const std::string& permission, std::optional<bool> allowed) {
    const std::string home = ApplicationHome::path();
    auto& run = runAnswers();
    std::lock_guard lock(run.mutex);
    if (run.home != home) {
        run.home = home;
        run.answers.clear();
    }
    run.answers[permission] = allowed;
    // Kept for the next start where the folder still is; a folder gone or moved refuses the write (the
    // device has told that once), and the answer holds for this run all the same.
    auto permissions = store(home);
    if (allowed)
        permissions.setBool(*allowed, permission);
    else
        permissions.removeObjectForKey(permission);
}

void PermissionStore::forgetRunAnswers() {
    auto& run = runAnswers();
    std::lock_guard lock(run.mutex);
    run.home.clear();
    run.answers.clear();
}

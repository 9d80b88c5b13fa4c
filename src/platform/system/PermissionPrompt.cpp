#include "platform/system/PermissionPrompt.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Shared.h"

namespace {
PermissionPrompt::Asker& installedAsker() {
    static Shared<PermissionPrompt::Asker> asker;
    return *asker;
}
} // namespace

void PermissionPrompt::setAsker(Asker asker) {
    installedAsker() = std::move(asker);
}

void PermissionPrompt::ask(const std::string& question, Answer answer) {
    if (auto& asker = installedAsker()) {
        asker(question, std::move(answer));
        return;
    }
    consoleLog("No one to ask \"" + question + "\"; the answer is no");
    answer(false);
}

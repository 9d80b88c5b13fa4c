#include "platform/uikit/UIStoryboard.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Shared.h"

#include <map>
#include <utility>

namespace {
std::map<std::pair<std::string, std::string>, UIStoryboard::SceneBuilder>& scenes() {
    static Shared<std::map<std::pair<std::string, std::string>, UIStoryboard::SceneBuilder>> registry;
    return *registry;
}
} // namespace

void UIStoryboard::registerScene(const std::string& storyboard, const std::string& identifier,
                                 SceneBuilder builder) {
    scenes()[{storyboard, identifier}] = std::move(builder);
}

bool UIStoryboard::hasScene(const std::string& storyboard, const std::string& identifier) {
    return scenes().count({storyboard, identifier}) > 0;
}

std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithName(const std::string& name) {
    return std::make_shared<UIStoryboard>(name);
}

std::shared_ptr<UIViewController>
UIStoryboard::instantiateViewControllerWithIdentifier(const std::string& identifier) {
    auto found = scenes().find({name_, identifier});
    if (found == scenes().end()) {
        consoleLog("Storyboard " + name_ + " has no scene " + identifier);
        return nullptr;
    }
    auto controller = found->second();
    if (controller) controller->setStoryboard(shared_from_this());
    return controller;
}

#include "platform/uikit/UINib.h"

#include "platform/foundation/Shared.h"
#include "platform/uikit/UIView.h"

#include <map>

namespace {
std::map<std::string, UINib::Builder>& nibs() {
    static Shared<std::map<std::string, UINib::Builder>> registry;
    return *registry;
}
} // namespace

void UINib::registerNib(const std::string& name, Builder builder) {
    nibs()[name] = std::move(builder);
}

std::shared_ptr<UINib> UINib::nibWithNibName(const std::string& name) {
    if (nibs().count(name) == 0) return nullptr;
    return std::make_shared<UINib>(name);
}

std::vector<std::shared_ptr<UIView>> UINib::instantiateWithOwner(UIViewController* owner) const {
    auto found = nibs().find(name_);
    if (found == nibs().end()) return {};
    auto objects = found->second(owner);
    for (const auto& object : objects) {
        if (object) object->awakeFromNib();
    }
    return objects;
}

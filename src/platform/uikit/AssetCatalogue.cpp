#include "platform/uikit/AssetCatalogue.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/JSONReader.h"
#include "platform/foundation/NSBundle.h"

const nlohmann::json& assetCatalogueSection(const std::string& section) {
    static const nlohmann::json catalogue = [] {
        auto text = readWholeFile(NSBundle::mainBundle().resourcePath() + "/Assets.json");
        if (!text) return nlohmann::json::object();
        auto parsed = readJSON(*text);
        return parsed && parsed->is_object() ? *parsed : nlohmann::json::object();
    }();
    static const nlohmann::json empty = nlohmann::json::object();
    auto found = catalogue.find(section);
    return found != catalogue.end() && found->is_object() ? *found : empty;
}

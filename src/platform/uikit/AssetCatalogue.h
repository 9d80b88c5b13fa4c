#pragma once

#include <nlohmann/json.hpp>
#include <string>

// One section ("images", "colors") of the asset catalogue, resources/Assets.json, read once; an empty
// object when the catalogue or the section is missing or malformed.
const nlohmann::json& assetCatalogueSection(const std::string& section);

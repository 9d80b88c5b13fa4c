#pragma once

#include <optional>
#include <string>
#include <vector>

// Names a server gives a file and the name every road lands each under, as one table: each road's
// download test is a column that lists these names, downloads each and compares what lands.
struct LandingName {
    std::string serverName;
    // The name it lands under in the folder; none: refused before anything is asked or written, and told.
    std::optional<std::string> landedAs;
};

const std::vector<LandingName>& landingNameTable();

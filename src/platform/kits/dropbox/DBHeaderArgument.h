#pragma once

#include <nlohmann/json.hpp>
#include <string>

// A route's argument as the Dropbox-API-Arg header carries it: compact JSON in which DEL and every
// character outside ASCII are written as \uXXXX (UTF-16, surrogate pairs above U+FFFF), since the service
// reads a header as ASCII. The argument's strings must be UTF-8.
std::string dropboxHeaderArgument(const nlohmann::ordered_json& argument);

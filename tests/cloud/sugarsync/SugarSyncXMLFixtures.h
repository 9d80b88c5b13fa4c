#pragma once

#include "cloud/sugarsync/SSXMLNodeDictionary.h"

#include <optional>
#include <string>
#include <vector>

// SSXMLQueryData on a text.
std::optional<std::vector<SSXMLNodeDictionary>> queryText(const std::string& xml, const std::string& xpath);
// The first node the query selects; the test fails (and gets an empty node) when it selects none.
SSXMLNodeDictionary firstNode(const std::string& xml, const std::string& xpath);

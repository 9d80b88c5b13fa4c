#include "cloud/sugarsync/SugarSyncXMLFixtures.h"

#include "cloud/sugarsync/SSXMLQueryData.h"

#include <gtest/gtest.h>

std::optional<std::vector<SSXMLNodeDictionary>> queryText(const std::string& xml, const std::string& xpath) {
    return SSXMLQueryData(dataFromString(xml), xpath);
}

SSXMLNodeDictionary firstNode(const std::string& xml, const std::string& xpath) {
    auto nodes = queryText(xml, xpath);
    EXPECT_TRUE(nodes && !nodes->empty()) << xpath << " selects nothing in " << xml;
    if (!nodes || nodes->empty()) return {};
    return nodes->front();
}

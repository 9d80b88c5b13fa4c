#include "cloud/sugarsync/SSXMLLibUtil.h"

#include "cloud/sugarsync/SugarSyncXMLFixtures.h"

#include <gtest/gtest.h>

namespace {

SSXMLFoldedDictionary fold(const std::string& xml, const std::string& xpath) {
    return SSXMLLibUtil::dictionaryFromNodeArray(firstNode(xml, xpath));
}

TEST(SSXMLLibUtilTest, ChildTextIsTrimmedUnderTheChildsName) {
    const auto user =
        fold("<user>\n  <nickname> Bo Diddley </nickname>\n  <username>bo@example.com</username>\n</user>",
             "/user");
    EXPECT_EQ(user.text("nickname"), "Bo Diddley");
    EXPECT_EQ(user.text("username"), "bo@example.com");
    EXPECT_EQ(user.count(), 2u);
}

TEST(SSXMLLibUtilTest, AttributesFoldBesideTheChildAndUnderTheNodesOwnKey) {
    const auto file =
        fold("<file kind=\"audio\"><publicLink enabled=\"true\">https://example.com/p/1</publicLink>"
             "<sharing enabled=\"false\"/></file>",
             "/file");
    EXPECT_EQ(file.text("publicLink"), "https://example.com/p/1");
    EXPECT_EQ(file.attribute("publicLink", "enabled"), "true");
    EXPECT_EQ(file.attribute("", "kind"), "audio");
    EXPECT_EQ(file.attribute("sharing", "enabled"), "false");
    EXPECT_FALSE(file.contains("sharing")) << "an empty element has attributes only";
    ASSERT_NE(file.attributes("publicLink"), nullptr);
    EXPECT_EQ(file.attributes("publicLink")->size(), 1u);
    EXPECT_EQ(file.attributes("displayName"), nullptr);
}

TEST(SSXMLLibUtilTest, ChildrenWithElementsFoldIntoTheirOwnDictionary) {
    const auto file = fold(
        "<file><image><height>480</height><width>640</width><rotation>90</rotation></image></file>", "/file");
    const SSXMLFoldedDictionary* image = file.dictionary("image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->text("height"), "480");
    EXPECT_EQ(image->text("width"), "640");
    EXPECT_EQ(image->text("rotation"), "90");
    EXPECT_EQ(file.text("image"), std::nullopt) << "a dictionary is not text";
    EXPECT_EQ(file.dictionary("height"), nullptr);
}

TEST(SSXMLLibUtilTest, EmptyElementsHaveNoEntryAndALaterChildReplacesAnEarlierOne) {
    struct Case {
        std::string xml;
        std::string key;
        std::optional<std::string> text;
    };
    for (const Case& test : {
             Case{"<a><parent></parent></a>", "parent", std::nullopt},
             Case{"<a><parent/></a>", "parent", std::nullopt},
             Case{"<a><parent>  </parent></a>", "parent", ""},
             Case{"<a><file>first</file><file>second</file></a>", "file", "second"},
             Case{"<a><file>first</file><file/></a>", "file", "first"},
             Case{"<a><name>x<!--c-->y</name></a>", "name", std::nullopt},
         }) {
        EXPECT_EQ(fold(test.xml, "/a").text(test.key), test.text) << test.xml;
    }
}

} // namespace

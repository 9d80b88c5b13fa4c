#include "cloud/sugarsync/SSXMLQueryData.h"

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SugarSyncXMLFixtures.h"

#include <gtest/gtest.h>

namespace {

std::size_t count(const std::optional<std::vector<SSXMLNodeDictionary>>& nodes) {
    return nodes ? nodes->size() : 0;
}

TEST(SSXMLQueryDataTest, BytesNotOfTheDeclaredEncodingAreUnreadableAndNeverPrinted) {
    for (const std::string encoding : {"ISO-2022-JP", "Shift_JIS", "EUC-JP"}) {
        SCOPED_TRACE(encoding);
        testing::internal::CaptureStderr();
        const auto nodes =
            queryText("<?xml version=\"1.0\" encoding=\"" + encoding +
                          "\"?><collectionContents><file><displayName>a\xff\xfe.mp3</displayName>"
                          "</file></collectionContents>",
                      "/collectionContents/file");
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "") << "a server's bytes reached the terminal";
        EXPECT_FALSE(nodes) << "what recovery made of the bytes is not the answer";
    }
}

TEST(SSXMLQueryDataTest, NodeDictionariesFollowTheDocument) {
    const auto nodes =
        queryText("<list kind=\"a\" empty=\"\">\n  <item id=\" 7 \">first</item>\n  <item>second</item>\n"
                  "  <!-- note -->\n</list>",
                  "/list");
    ASSERT_EQ(count(nodes), 1u);
    const SSXMLNodeDictionary& list = nodes->front();
    EXPECT_EQ(list.nodeName, "list");
    EXPECT_EQ(list.nodeContent, "") << "white space between elements folds in as empty text";
    ASSERT_EQ(list.nodeAttributeArray.size(), 2u);
    EXPECT_EQ(list.nodeAttributeArray[0].attributeName, "kind");
    EXPECT_EQ(list.nodeAttributeArray[0].nodeContent, "a");
    EXPECT_EQ(list.nodeAttributeArray[1].attributeName, "empty");
    EXPECT_EQ(list.nodeAttributeArray[1].nodeContent, "");
    ASSERT_EQ(list.nodeChildArray.size(), 3u);
    EXPECT_EQ(list.nodeChildArray[0].nodeName, "item");
    EXPECT_EQ(list.nodeChildArray[0].nodeContent, "first");
    EXPECT_EQ(list.nodeChildArray[0].nodeAttributeArray.at(0).nodeContent, "7")
        << "attribute values are trimmed";
    EXPECT_EQ(list.nodeChildArray[1].nodeContent, "second");
    EXPECT_EQ(list.nodeChildArray[2].nodeName, "comment");
    EXPECT_EQ(list.nodeChildArray[2].nodeContent, " note ") << "a comment keeps its content untrimmed";
}

TEST(SSXMLQueryDataTest, EachSelectedNodeGivesOneDictionaryInDocumentOrder) {
    const auto nodes = queryText("<c><collection>a</collection><file>x</file><collection>b</collection></c>",
                                 "/c/collection");
    ASSERT_EQ(count(nodes), 2u);
    EXPECT_EQ((*nodes)[0].nodeContent, "a");
    EXPECT_EQ((*nodes)[1].nodeContent, "b");
}

TEST(SSXMLQueryDataTest, NodesOfEveryKindAnExpressionCanSelectAreRead) {
    const std::string xml =
        "<?xml version=\"1.0\"?><a xmlns:n=\"urn:x\" x=\"v\"> text <![CDATA[ raw ]]><?pi data?>"
        "<!--c--><b/></a>";
    struct Node {
        std::optional<std::string> name;
        std::optional<std::string> content;
    };
    struct Case {
        std::string xpath;
        std::vector<Node> nodes;
    };
    for (const Case& test :
         {Case{"/a/@x", {{"x", "v"}}}, Case{"/a/text()", {{"text", " text "}, {std::nullopt, " raw "}}},
          Case{"/a/comment()", {{"comment", "c"}}}, Case{"/a/processing-instruction()", {{"pi", "data"}}},
          Case{"/a/b", {{"b", std::nullopt}}}}) {
        const auto nodes = queryText(xml, test.xpath);
        ASSERT_EQ(count(nodes), test.nodes.size()) << test.xpath;
        for (std::size_t index = 0; index < test.nodes.size(); ++index) {
            EXPECT_EQ((*nodes)[index].nodeName, test.nodes[index].name) << test.xpath;
            EXPECT_EQ((*nodes)[index].nodeContent, test.nodes[index].content) << test.xpath;
        }
    }
    const auto document = queryText(xml, "/");
    ASSERT_EQ(count(document), 1u);
    EXPECT_EQ(document->front().nodeChildArray.at(0).nodeName, "a");
    EXPECT_EQ(count(queryText(xml, "//namespace::*")), 0u) << "namespace nodes are not read";
}

TEST(SSXMLQueryDataTest, NothingSelectedAndUnreadableInputGiveNoEntries) {
    struct Case {
        std::string xml;
        std::string xpath;
        bool none;
    };
    for (const Case& test : {
             Case{"<user><nickname>Bo</nickname></user>", "/folder", false},
             Case{"<user/>", "/user/nothing", false},
             Case{"", "/user", true},
             Case{"<user/>", "///[", true},
             Case{"<user/>", "count(/user)", true},
         }) {
        const auto nodes = queryText(test.xml, test.xpath);
        EXPECT_EQ(!nodes.has_value(), test.none) << test.xml << " " << test.xpath;
        EXPECT_EQ(count(nodes), 0u) << test.xml << " " << test.xpath;
    }
}

// Answers from a hostile or broken server: each gives its few entries or none, quickly, without expanding
// entities, reading files or touching the network.
TEST(SSXMLQueryDataTest, HostileAnswersGiveNoEntriesOrTheirOwn) {
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    bomb += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    for (int level = 2; level <= 9; ++level) {
        const std::string previous = "&lol" + std::to_string(level - 1) + ";";
        bomb += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int copy = 0; copy < 10; ++copy)
            bomb += previous;
        bomb += "\">";
    }
    bomb += "]><collectionContents><collection><displayName>&lol9;</displayName></collection></"
            "collectionContents>";

    std::string quadratic =
        "<!DOCTYPE c [<!ENTITY big \"" + std::string(100000, 'x') + "\">]><collectionContents>";
    for (int copy = 0; copy < 10000; ++copy)
        quadratic += "<collection><displayName>&big;</displayName></collection>";
    quadratic += "</collectionContents>";

    std::string deep;
    for (int level = 0; level < 100000; ++level)
        deep += "<collectionContents>";

    struct Case {
        std::string name;
        std::string xml;
        std::size_t entries;
    };
    const std::vector<Case> cases = {
        {"not XML", "{\"collection\": [1, 2]}", 0},
        {"plain text", "Service Unavailable", 0},
        {"truncated", "<collectionContents><collection><displayName>Bo", 1},
        {"cut inside a tag", "<collectionContents><collection><displayN", 1},
        {"only a declaration", "<?xml version=\"1.0\"?>", 0},
        {"billion laughs", bomb, 0},
        {"quadratic blow-up", quadratic, 0},
        {"external entity",
         "<!DOCTYPE c [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
         "<collectionContents><collection>&e;</collection></collectionContents>",
         0},
        {"external DTD",
         "<!DOCTYPE c SYSTEM \"http://127.0.0.1:9/c.dtd\"><collectionContents><collection/>"
         "</collectionContents>",
         0},
        {"nesting beyond any answer", deep, 0},
        {"undeclared entity", "<collectionContents><collection>&nope;</collection></collectionContents>", 1},
        {"NUL byte",
         std::string("<collectionContents><collection>a\0b</collection></collectionContents>", 66), 1},
    };
    for (const Case& test : cases) {
        const auto nodes = queryText(test.xml, "/collectionContents/collection");
        EXPECT_EQ(count(nodes), test.entries) << test.name;
        for (const SSXMLNodeDictionary& node : nodes.value_or(std::vector<SSXMLNodeDictionary>{}))
            SSXMLLibUtil::dictionaryFromNodeArray(node);
    }
}

TEST(SSXMLQueryDataTest, TwentyThousandEntriesAreAllRead) {
    std::string xml = "<collectionContents>";
    for (int index = 0; index < 20000; ++index)
        xml += "<file><displayName>" + std::to_string(index) + ".mp3</displayName></file>";
    xml += "</collectionContents>";
    const auto nodes = queryText(xml, "/collectionContents/file");
    ASSERT_EQ(count(nodes), 20000u);
    EXPECT_EQ(SSXMLLibUtil::dictionaryFromNodeArray(nodes->back()).text("displayName"), "19999.mp3");
}

} // namespace
